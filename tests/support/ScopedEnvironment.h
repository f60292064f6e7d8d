#pragma once

#include <QByteArray>

namespace qrvn::test {

// While it lives, the environment variable `name` holds `value`; the previous state, set or
// unset, is restored when it is destroyed. The environment belongs to the whole process:
// every later test would see a variable left behind.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Puts the previous state back before the end of the scope.
    void restore();

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

// Makes every test of the program fail that leaves the environment other than it found it,
// and puts the environment back, so the tests after it run as when run alone.
void watchEnvironmentOfEveryTest();

}  // namespace qrvn::test
