/*
 * Sets environment variables for the length of a scope and catches tests that leave them changed.
 * ScopedEnvironment saves one variable before overwriting it and later writes the saved state
 * back. EnvironmentWatch compares snapshots taken before and after a test, repairs each difference
 * and reports them together in one failure. It must be registered before RUN_ALL_TESTS() to see
 * the tests.
 */
#include "support/ScopedEnvironment.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

namespace qrvn::test {

// The old state is read before the body overwrites it. `name` is kept as a pointer, so its text
// must outlive this object.
ScopedEnvironment::ScopedEnvironment(const char* name, const QByteArray& value)
    : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(m_name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    restore();
}

void ScopedEnvironment::restore()
{
    // Tells a variable set to an empty value from an unset one; m_saved is empty for both.
    if (m_wasSet)
        qputenv(m_name, m_saved);
    else
        qunsetenv(m_name);
}

namespace {

class EnvironmentWatch : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_before = QProcessEnvironment::systemEnvironment();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const QProcessEnvironment after = QProcessEnvironment::systemEnvironment();
        if (after == m_before)
            return;
        QStringList names;
        QStringList changed;
        // A name in both snapshots comes up twice here; `names` stops the second report.
        for (const QString& name : after.keys() + m_before.keys()) {
            const bool same = after.contains(name) == m_before.contains(name) &&
                              after.value(name) == m_before.value(name);
            if (same || names.contains(name))
                continue;
            names << name;
            const auto shown = [&name](const QProcessEnvironment& environment) {
                return environment.contains(name) ? environment.value(name)
                                                  : QStringLiteral("(unset)");
            };
            changed << name + QStringLiteral(": ") + shown(m_before) + QStringLiteral(" -> ") +
                           shown(after);
            const QByteArray key = name.toLocal8Bit();
            if (m_before.contains(name))
                qputenv(key.constData(), m_before.value(name).toLocal8Bit());
            else
                qunsetenv(key.constData());
        }
        ADD_FAILURE() << "the test left the environment changed: "
                      << changed.join(QStringLiteral(", ")).toStdString();
    }

    QProcessEnvironment m_before;
};

}  // namespace

void watchEnvironmentOfEveryTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentWatch);
}

}  // namespace qrvn::test
