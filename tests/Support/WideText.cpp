/*
 * Takes decimal digits off the magnitude from the right, putting each before the last.
 */
#include "tests/Support/WideText.h"

namespace ork::test {

std::string WideText(__int128 inNumber) {
    if (inNumber == 0) {
        return "0";
    }
    const bool isNegative = inNumber < 0;
    // Negating after the unsigned cast keeps the least value from overflowing.
    unsigned __int128 magnitude = isNegative ? -static_cast<unsigned __int128>(inNumber) : inNumber;
    std::string text;
    for (; magnitude != 0; magnitude /= 10) {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    }
    return isNegative ? "-" + text : text;
}

}  // namespace ork::test
