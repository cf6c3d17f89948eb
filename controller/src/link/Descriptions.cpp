// The system descriptions and the module identity in the log.
#include "RaftonCntrl.h"

#include "link/DescriptionText.h"
#include "core/MsgLogger.h"

using namespace rafton;

// A call with a null buf returns 0 and puts the needed size into len. The text is built anew on
// each call, so connecting or disconnecting between two calls can change that size.
int RaftonCntrl::getSystemShortDescription(char* buf, int& len) { return deliverText(shortDescription(*this), buf, len); }

int RaftonCntrl::getSystemDescription(char* buf, int& len) { return deliverText(longDescription(*this), buf, len); }

// Logs the fields as they stand, connected or not. The precision keeps each text inside its field
// even when no terminator is there.
void RaftonCntrl::print()
{
    RAFTON_LOG(LOG_MESSAGE, "qDevName:     %.*s\n", static_cast<int>(sizeof qDevName), qDevName);
    RAFTON_LOG(LOG_MESSAGE, "qusbMake:     %.*s\n", static_cast<int>(sizeof qusbMake), qusbMake);
    RAFTON_LOG(LOG_MESSAGE, "qusbModel:     %.*s\n", static_cast<int>(sizeof qusbModel), qusbModel);
    RAFTON_LOG(LOG_MESSAGE, "qusbSerial:     %.*s\n", static_cast<int>(sizeof qusbSerial), qusbSerial);
    RAFTON_LOG(LOG_MESSAGE, "qusbHWRev:     %.*s\n", static_cast<int>(sizeof qusbHWRev), qusbHWRev);
    RAFTON_LOG(LOG_MESSAGE, "qusbDriverVer:     v%d.%d.%d\n", qusbDriverVer[0], qusbDriverVer[1], qusbDriverVer[2]);
    RAFTON_LOG(LOG_MESSAGE, "qusbDllVer:     v%d.%d.%d\n", qusbDllVer[0], qusbDllVer[1], qusbDllVer[2]);
    RAFTON_LOG(LOG_MESSAGE, "qusbHSpeed:     %s\n", qusbHSpeed ? "true" : "false");
}
