#pragma once

#include <string>
#include <utility>

#if defined(_WIN32)
#include <windows.h>

#include "zu/common/api/TextConversion.h"
#else
#include <cstdlib>
#endif

namespace zu::common::test {

// Sets a variable of the process environment, UTF-8 name and value, for the
// life of the object, and removes it afterwards.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::string name, const std::string& value)
        : m_name(std::move(name)) {
#if defined(_WIN32)
        ::SetEnvironmentVariableW(Utf8ToUtf16(m_name).c_str(), Utf8ToUtf16(value).c_str());
#else
        ::setenv(m_name.c_str(), value.c_str(), 1);
#endif
    }
    ~ScopedEnvironmentVariable() {
#if defined(_WIN32)
        ::SetEnvironmentVariableW(Utf8ToUtf16(m_name).c_str(), nullptr);
#else
        ::unsetenv(m_name.c_str());
#endif
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string m_name;
};

}  // namespace zu::common::test
