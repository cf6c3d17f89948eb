// The system descriptions as text, built from the controller's fields.
#ifndef RAFTON_DESCRIPTIONTEXT_H
#define RAFTON_DESCRIPTIONTEXT_H

#include <string>

class RaftonCntrl;

namespace rafton {

constexpr int DESCRIPTION_MIN_BUFFER = 800;

std::string shortDescription(const RaftonCntrl& c);
std::string longDescription(const RaftonCntrl& c);

// Copies text with its terminator into buf when both fit len (and len is at
// least the minimum buffer): len becomes the text's length, the result 1.
// Otherwise nothing is written, len becomes the size needed (never below the
// minimum) and the result is 0.
int deliverText(const std::string& text, char* buf, int& len);

} // namespace rafton

#endif
