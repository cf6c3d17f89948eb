/*
 * Builds the short and long system descriptions from the controller's fields and hands a finished
 * text to a caller's buffer. The long text starts with the short one and adds dates, ranges and
 * resistors. Both only read the object and make no transfer, so they show what the last connect or
 * disconnect left there. Without a connection, values that need one appear as a dash under the
 * same label. Building and delivering are separate, so the whole length is known before a byte of
 * the caller's buffer is touched.
 */
#include "link/DescriptionText.h"

#include "core/CLocale.h"
#include "RaftonCntrl.h"
#include "core/TimeText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rafton {
namespace {

// The attribute lets the compiler check the arguments, from the third on, against the format in
// the second.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats twice: the first pass only measures, the second fills a buffer of that size, so no text
// is cut. Each pass uses up its argument list, hence the copy.
void appendf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length is a formatting error; like an empty result, it appends nothing.
    if (length > 0) {
        // One extra byte for the terminator, which vsnprintf writes but which is not appended to
        // out.
        std::vector<char> text(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        out.append(text.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
}

// Identity texts shown only up to their field's end, terminated or not.
std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

} // namespace

std::string shortDescription(const RaftonCntrl& c)
{
    const CLocaleScope cLocale;
    std::string t;
    t += "-------------------- Rafton API --------------------\n";
    appendf(t, "API Version: %s\n", RaftonCntrl::API_VERSION);
    t += "--------------------- QUICK USB ---------------------\n";
    appendf(t, "DLL Version: %d.%d.%d\n", c.qusbDllVer[0], c.qusbDllVer[1], c.qusbDllVer[2]);
    if (c.connected)
        appendf(t, "Driver Version: %d.%d.%d\n", c.qusbDriverVer[0], c.qusbDriverVer[1], c.qusbDriverVer[2]);
    else
        t += "Driver Version: -\n";
    appendf(t, "Device Name: %s\n", field(c.qDevName, sizeof c.qDevName).c_str());
    appendf(t, "Make: %s\n", field(c.qusbMake, sizeof c.qusbMake).c_str());
    appendf(t, "Model: %s\n", field(c.qusbModel, sizeof c.qusbModel).c_str());
    appendf(t, "Serial: %s\n", field(c.qusbSerial, sizeof c.qusbSerial).c_str());
    appendf(t, "HW Revision: %s\n", field(c.qusbHWRev, sizeof c.qusbHWRev).c_str());
    if (c.connected)
        appendf(t, "Connection Speed: USB %d.0\n", c.qusbHSpeed ? 2 : 1);
    else
        t += "Connection Speed: -\n";
    t += "----------------- Rafton  HARDWARE -----------------\n";
    appendf(t, "System SN: %s\n", field(c.devName, sizeof c.devName).c_str());
    return t;
}

std::string longDescription(const RaftonCntrl& c)
{
    const CLocaleScope cLocale;
    std::string t = shortDescription(c);
    // These labels repeat those of the connected case below in the same order; a line added there
    // needs its dash here.
    if (!c.connected) {
        t += "Manufacturing date: -\nCalibration date: -\nCH1: -\nCH2: -\nCH3: -\nCurrent ranges: -\n"
             "Current measuring resistors: -\nFilter inline resistor: -\nFirmware Version: -\n";
        return t;
    }
    char date[32];
    asctimeText(c.createTime, date, sizeof date);
    appendf(t, "Manufacturing date: %s", date);
    asctimeText(c.calTime, date, sizeof date);
    appendf(t, "Calibration date: %s", date);
    appendf(t, "CH1: %+6.1f [V] to %+6.1f [V]\n", c.vRange[0][0], c.vRange[0][1]);
    appendf(t, "CH2: %+6.1f [V] to %+6.1f [V]\n", c.vRange[1][0], c.vRange[1][1]);
    // Equal limits leave no span, so a third channel with [0, 0] is shown as a dash.
    if (c.vRange[2][0] == c.vRange[2][1])
        t += "CH3: -\n";
    else
        appendf(t, "CH3: %+6.1f [V] to %+6.1f [V]\n", c.vRange[2][0], c.vRange[2][1]);
    appendf(t, "Current ranges: [%G %G %G %G] [A]\n", c.iRange[0], c.iRange[1], c.iRange[2], c.iRange[3]);
    appendf(t, "Current measuring resistors: [%G %G] [ohm]\n", c.rCurrent[0], c.rCurrent[1]);
    appendf(t, "Filter inline resistor: %G [ohm]\n", c.rFilter);
    appendf(t, "Firmware Version: %04X\n", c.fpgaFirmwareID);
    return t;
}

int deliverText(const std::string& text, char* buf, int& len)
{
    const std::size_t needed = text.size() + 1;
    // A negative len fails the second test before it could be cast to a huge size. A text of 900
    // characters with len 800 gives 0 and len 901; called again with 901, it gives 1 and len 900,
    // now without the terminator.
    if (!buf || len < DESCRIPTION_MIN_BUFFER || needed > static_cast<std::size_t>(len)) {
        len = needed > static_cast<std::size_t>(DESCRIPTION_MIN_BUFFER) ? static_cast<int>(needed)
                                                                       : DESCRIPTION_MIN_BUFFER;
        return 0;
    }
    std::memcpy(buf, text.c_str(), needed);
    len = static_cast<int>(text.size());
    return 1;
}

} // namespace rafton
