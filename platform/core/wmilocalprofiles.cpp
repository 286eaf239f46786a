// The local node's Win32_NetworkLoginProfile, read from this machine
// (wmiquery.h lists what each property holds).

#include <QFile>
#include <vector>

#include <grp.h>
#include <lastlog.h>
#include <paths.h>
#include <pwd.h>
#include <unistd.h>
#include <utmp.h>

#include "platform/core/net.h"
#include "platform/core/paths.h"
#include "platform/core/wmiclasses.h"

namespace platform::wmi::classes {

namespace {

// Windows' privilege levels of an account.
constexpr qint64 kUserPrivileges = 1;
constexpr qint64 kAdministratorPrivileges = 2;

struct Account {
    QString name;
    QString fullName;  // the first field of the account's comment
    QString home;
    uid_t uid = 0;
    gid_t gid = 0;
};

// getpwnam_r reports an unknown user as success with a null result, so both outcomes are tested.
// The entry's strings point into buffer and are copied before it goes away.
std::optional<Account> account(const QString& name)
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 when there is no fixed limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(name.toLocal8Bit().constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    // A comment field of "Build User,Room 4" gives the full name "Build User".
    return Account{name, QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "").section(QLatin1Char(','), 0, 0),
                   QString::fromLocal8Bit(found->pw_dir ? found->pw_dir : ""), found->pw_uid, found->pw_gid};
}

// Root, and members of the groups that may administer the machine, are administrators.
bool isAdministrator(const Account& user)
{
    if (user.uid == 0)
        return true;
    // count goes in as the room available and comes back as the number of groups. With 80 groups
    // the first call fails and sets count to 80, and the second call then has enough room.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const QByteArray name = user.name.toLocal8Bit();
    if (::getgrouplist(name.constData(), user.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(name.constData(), user.gid, groups.data(), &count) < 0)
            return false;
    }
    // On success count may be smaller than the vector; the cut removes the zero entries left over,
    // which would otherwise be looked up as group 0.
    groups.resize(static_cast<std::size_t>(count));
    for (const gid_t gid : groups) {
        // getgrgid returns shared storage that the next call may overwrite, so the name is
        // compared at once.
        const group* entry = ::getgrgid(gid);
        if (entry && entry->gr_name)
            for (const char* admin : {"sudo", "wheel", "admin"})
                if (qstrcmp(entry->gr_name, admin) == 0)
                    return true;
    }
    return false;
}

// The logins of each user recorded in wtmp; no value when it cannot be read.
std::optional<QHash<QString, qint64>> loginCounts()
{
    QFile file(QStringLiteral(_PATH_WTMP));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QHash<QString, qint64> counts;
    utmp record{};
    // wtmp is a sequence of fixed-size records, so a short read ends the loop and a cut-off last
    // record is ignored. ut_user has no terminator when the name fills the field, hence the
    // bounded length.
    while (file.read(reinterpret_cast<char*>(&record), sizeof record) == static_cast<qint64>(sizeof record))
        if (record.ut_type == USER_PROCESS && record.ut_user[0] != '\0')
            ++counts[QString::fromUtf8(record.ut_user, qstrnlen(record.ut_user, sizeof record.ut_user))];
    return counts;
}

// The last login of an account as lastlog keeps it; no value when none is kept.
std::optional<qint64> lastLogin(uid_t uid)
{
    // lastlog is an array indexed by user id: with entries of 292 bytes, uid 1000 is found at
    // offset 292000. A read past the end comes up short, and an unused entry has a zero time; both
    // give no value.
    QFile file(QStringLiteral(_PATH_LASTLOG));
    lastlog entry{};
    if (!file.open(QIODevice::ReadOnly) || !file.seek(static_cast<qint64>(uid) * static_cast<qint64>(sizeof entry)) ||
        file.read(reinterpret_cast<char*>(&entry), sizeof entry) != static_cast<qint64>(sizeof entry) ||
        entry.ll_time <= 0)
        return std::nullopt;
    return entry.ll_time;
}

}  // namespace

QList<Instance> localLoginProfiles()
{
    // The users with a login session, then the account running the program.
    const QList<Session> sessions = userSessions();
    QStringList users;
    QHash<QString, qint64> latestLogin;
    for (const Session& session : sessions) {
        // A user gets one profile however many sessions there are, in order of first appearance.
        if (!users.contains(session.user))
            users.append(session.user);
        // value() gives 0 for a user not seen yet, and later sessions can only raise the time: 100
        // and then 250 leave 250.
        latestLogin[session.user] = std::max(latestLogin.value(session.user), session.loginTime);
    }
    if (!users.contains(net::userName()))
        users.append(net::userName());

    const QString computer = net::computerName();
    const std::optional<QHash<QString, qint64>> logins = loginCounts();
    QList<Instance> profiles;
    for (const QString& user : users) {
        const QString name = computer + QLatin1Char('\\') + user;
        Instance profile(NetworkLoginProfile);
        profile.set(QStringLiteral("Name"), Property::string(name));
        profile.set(QStringLiteral("Caption"), Property::string(user));
        profile.set(QStringLiteral("SettingID"), Property::string(name));
        profile.set(QStringLiteral("LogonServer"), Property::string(QStringLiteral("\\\\") + computer));
        profile.set(QStringLiteral("UserType"), Property::string(QStringLiteral("Normal Account")));
        // A user absent from a readable wtmp has 0 logons; an unreadable file gives null.
        profile.set(QStringLiteral("NumberOfLogons"),
                    logins ? Property::integer(logins->value(user)) : Property::null(CimType::Integer));
        const std::optional<Account> known = account(user);
        if (known) {
            profile.set(QStringLiteral("FullName"), Property::string(known->fullName));
            // The two-argument arg() replaces both markers in one pass, so a percent sign in the
            // full name is not taken for a marker.
            profile.set(QStringLiteral("Description"),
                        Property::string(QStringLiteral("Network login profile settings for %1 on %2")
                                             .arg(known->fullName.isEmpty() ? user : known->fullName, name)));
            const paths::Mapped home = paths::toWindows(known->home);
            if (home.ok() && !known->home.isEmpty())
                profile.set(QStringLiteral("HomeDirectory"), Property::string(home.path));
            profile.set(QStringLiteral("UserId"), Property::integer(known->uid));
            profile.set(QStringLiteral("PrimaryGroupId"), Property::integer(known->gid));
            profile.set(QStringLiteral("Privileges"),
                        Property::integer(isAdministrator(*known) ? kAdministratorPrivileges : kUserPrivileges));
        }
        // A current session is preferred to lastlog, which is consulted when the user has none, as
        // can happen for the account running the program.
        if (latestLogin.contains(user))
            profile.set(QStringLiteral("LastLogon"), dateTimeFromEpoch(latestLogin.value(user)));
        else if (const std::optional<qint64> last = known ? lastLogin(known->uid) : std::nullopt)
            profile.set(QStringLiteral("LastLogon"), dateTimeFromEpoch(*last));
        profiles.append(profile);
    }
    return profiles;
}

}  // namespace platform::wmi::classes
