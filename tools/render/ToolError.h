#pragma once

#include <stdexcept>
#include <string>

namespace tamberlo
{

/** A problem the user can fix (a missing file, a bad option): reported as one line, exit status 2. */
class ToolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace tamberlo
