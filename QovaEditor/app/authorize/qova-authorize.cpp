// qova-authorize: run by pkexec for the editor, grants or withdraws the calling user's engine the
// privileged steps it takes (the marker action org.qova.engine and NetworkManager's network
// control) without asking each time, by writing or removing one polkit rule file; and makes the
// folder that keeps the objects of all users.
//
// It takes one argument, "grant", "revoke" or "make-shared-folder", and the user from PKEXEC_UID
// (set by pkexec, which clears the rest of the environment); it reads nothing else from its
// caller. Nothing is made setuid; no file outside the rules folder is touched, and no folder but
// the all-users one, whose path and group are fixed when the program is built.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <libgen.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QOVA_POLKIT_RULES_DIR
#define QOVA_POLKIT_RULES_DIR "/etc/polkit-1/rules.d"
#endif
#ifndef QOVA_SHARED_FOLDER
#define QOVA_SHARED_FOLDER "/etc/xdg/Qova"
#endif
#ifndef QOVA_SHARED_GROUP
#define QOVA_SHARED_GROUP "sudo"
#endif

namespace {

constexpr int kUsage = 2;
constexpr int kFailed = 1;

// A user name as the rule file quotes it: only the characters of portable user names, so that
// nothing in it can end the quoted text.
bool isSafeUserName(const std::string &name)
{
    if (name.empty() || name.size() > 64 || name[0] == '-')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::string rulePath(const std::string &user)
{
    return std::string(QOVA_POLKIT_RULES_DIR) + "/60-qova-" + user + ".rules";
}

std::string ruleText(const std::string &user)
{
    return "// Written by qova-authorize: Qova's engine of user " + user
        + " takes its privileged steps without asking.\n"
          "polkit.addRule(function(action, subject) {\n"
          "    if (subject.user == \""
        + user
        + "\" &&\n"
          "        (action.id == \"org.qova.engine\" ||\n"
          "         action.id == \"org.freedesktop.NetworkManager.network-control\")) {\n"
          "        return polkit.Result.YES;\n"
          "    }\n"
          "});\n";
}

int grant(const std::string &user)
{
    const std::string path = rulePath(user);
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "qova-authorize: cannot write %s: %s\n", temporary.c_str(), std::strerror(errno));
        return kFailed;
    }
    const std::string text = ruleText(user);
    const bool written
        = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "qova-authorize: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return kFailed;
    }
    std::printf("qova-authorize: granted to %s (%s)\n", user.c_str(), path.c_str());
    return 0;
}

int revoke(const std::string &user)
{
    const std::string path = rulePath(user);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        std::fprintf(stderr, "qova-authorize: cannot remove %s: %s\n", path.c_str(), std::strerror(errno));
        return kFailed;
    }
    std::printf("qova-authorize: withdrawn from %s\n", user.c_str());
    return 0;
}

// The all-users folder, owned by root and the administrators' group, which may write in it
// (setgid: the files made there stay in the group). Its parent must be a real folder that only
// root can change, so that no one can swap a link in while the folder is made; the folder itself
// is opened without following links before its owner and mode are set.
int makeSharedFolder()
{
    const std::string path = QOVA_SHARED_FOLDER;
    const group *admins = ::getgrnam(QOVA_SHARED_GROUP);
    if (!admins) {
        std::fprintf(stderr, "qova-authorize: there is no group %s\n", QOVA_SHARED_GROUP);
        return kFailed;
    }
    const gid_t gid = admins->gr_gid;
    std::string parentBuffer = path;
    const std::string parent = ::dirname(parentBuffer.data());
    struct stat info
    {
    };
    if (::lstat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::fprintf(stderr, "qova-authorize: %s is not a folder that only root can change\n", parent.c_str());
        return kFailed;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "qova-authorize: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
        return kFailed;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "qova-authorize: %s is not a folder: %s\n", path.c_str(), std::strerror(errno));
        return kFailed;
    }
    const bool set = ::fchown(fd, 0, gid) == 0 && ::fchmod(fd, 02775) == 0;
    const int error = errno;
    ::close(fd);
    if (!set) {
        std::fprintf(
            stderr, "qova-authorize: cannot set the owner and mode of %s: %s\n", path.c_str(), std::strerror(error));
        return kFailed;
    }
    std::printf("qova-authorize: %s made for the group %s\n", path.c_str(), QOVA_SHARED_GROUP);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2
        || (std::strcmp(argv[1], "grant") != 0 && std::strcmp(argv[1], "revoke") != 0
            && std::strcmp(argv[1], "make-shared-folder") != 0)) {
        std::fprintf(stderr, "usage: qova-authorize grant|revoke|make-shared-folder (run by pkexec)\n");
        return kUsage;
    }
    const char *uidText = std::getenv("PKEXEC_UID");
    char *end = nullptr;
    errno = 0;
    const unsigned long uid = uidText ? std::strtoul(uidText, &end, 10) : 0;
    if (!uidText || !*uidText || *end || errno != 0) {
        std::fprintf(stderr, "qova-authorize: run it through pkexec (no PKEXEC_UID)\n");
        return kUsage;
    }
    const passwd *account = ::getpwuid(uid_t(uid));
    if (!account || !isSafeUserName(account->pw_name)) {
        std::fprintf(stderr, "qova-authorize: user %lu has no usable name\n", uid);
        return kFailed;
    }
    if (std::strcmp(argv[1], "make-shared-folder") == 0)
        return makeSharedFolder();
    const std::string user = account->pw_name;
    return std::strcmp(argv[1], "grant") == 0 ? grant(user) : revoke(user);
}
