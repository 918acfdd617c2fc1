// Sets an environment variable for a test and gives it back its old value (or takes it away)
// when the object goes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const char* name) : m_name(name)
    {
        if (const char* value = std::getenv(name)) m_saved = value;
    }
    ~ScopedEnvironment()
    {
        if (m_saved) setenv(m_name, m_saved->c_str(), 1);
        else unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& value) { setenv(m_name, value.c_str(), 1); }
    void Unset() { unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};
