#pragma once
// The look-alike conversion as a plain class: Changer copies the text into WorkText and runs the nine
// table steps Chg0..Chg8 over it in this order; each step rebuilds its arrays of the character table
// and replaces the characters of its block. Portable C++, no COM: the COM face wraps an instance.

#include <array>
#include <string>
#include <vector>

namespace kvo::data {

class clsChg {
public:
    clsChg() = default;
    virtual ~clsChg() = default;
    clsChg(const clsChg&) = default;
    clsChg& operator=(const clsChg&) = default;

    // Returns Src converted: the same number of UTF-16 units, each find character of the table
    // replaced. Throws std::bad_alloc when memory runs out; WorkText then holds what the failing step
    // left, and the next call starts afresh.
    std::u16string Changer(const std::u16string& Src);

    // The table steps; each converts WorkText in place by its block. Virtual so that Changer calls
    // them as operations of the object.
    virtual void Chg0();
    virtual void Chg1();
    virtual void Chg2();
    virtual void Chg3();
    virtual void Chg4();
    virtual void Chg5();
    virtual void Chg6();
    virtual void Chg7();
    virtual void Chg8();

    // The table arrays (entries 0 to 100, each one UTF-16 unit) as the steps built them last; empty in
    // a new instance. Step k owns pairs 2k and 2k+1, Chg8 pair 16.
    std::array<std::vector<char16_t>, 17> FromChars;
    std::array<std::vector<char16_t>, 17> ToChars;
    std::u16string WorkText;

private:
    void RunStep(int step);
};

} // namespace kvo::data
