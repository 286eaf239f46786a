/*
 * Changes environment variables through set() and unset(), which first record the old state; the
 * destructor plays the records back.
 */
#pragma once

#include <QByteArray>
#include <QList>

// Sets environment variables for a test's lifetime and restores them after.
class EnvGuard {
public:
    EnvGuard() = default;
    ~EnvGuard()
    {
        // Newest first, so the oldest value wins: a variable going from A to B to C is put back to
        // B, then A.
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    void set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    struct Saved {
        QByteArray name;
        // Tells an unset variable from an empty one, since qgetenv returns an empty array for
        // both.
        bool wasSet;
        QByteArray value;
    };
    void remember(const char* name) { saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)}); }
    QList<Saved> saved_;
};
