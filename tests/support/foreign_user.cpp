// foreign_user: acts as another user of a shared folder, for the tests that
// check that nothing is written where that user points. Started as root, it
// becomes the existing user "nobody" (group "nogroup") at once.
//
//     foreign_user check
//         exit 0 when it can become "nobody"; 77 (with the reason) otherwise
//     foreign_user link <target> <link>
//         plants a symbolic link
//     foreign_user mkdir <folder>
//         makes a folder of its own, mode 0777
//     foreign_user file <file> <octal mode>
//         makes a file of its own holding "another user's file", of that mode
//     foreign_user rename <from> <to>
//         renames an entry of a folder it may write (another user's file too)
//     foreign_user run <program> [<argument>...]
//         runs the program as that user
//     foreign_user swap <folder> <victim file> <victim folder>
//         until its standard input closes (or a minute passes): every private
//         folder made in <folder> by another user is renamed away at once and
//         its name given to a folder of links to <victim file> under the
//         names written into it ("<leaf>" and "<leaf>.tif"); a moving
//         window's ".~part" folder gets a link to <victim folder> instead.
//         Prints "ready" once it watches, then the number of folders swapped.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool BecomeNobody(std::string& why) {
    const struct passwd* user = ::getpwnam("nobody");
    if (user == nullptr) {
        why = "the system has no user \"nobody\"";
        return false;
    }
    const struct group* group = ::getgrnam("nogroup");
    const gid_t gid = group != nullptr ? group->gr_gid : user->pw_gid;
    if (::geteuid() == user->pw_uid) return true;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(user->pw_uid, user->pw_uid, user->pw_uid) != 0) {
        why = std::string("cannot become \"nobody\" (") + std::strerror(errno) + "): the tests must run as root";
        return false;
    }
    return true;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Swaps one private folder of another user; true when it did.
bool Swap(const std::string& folder, const std::string& name, const std::string& victim_file,
          const std::string& victim_folder, int number) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid == ::geteuid()) return false;
    const std::string away = folder + "/.moved" + std::to_string(::getpid()) + "-" + std::to_string(number);
    if (::rename(path.c_str(), away.c_str()) != 0) return false;
    if (EndsWith(name, ".~part")) {
        ::symlink(victim_folder.c_str(), path.c_str());
        return true;
    }
    // ".~<leaf>.XXXXXX": what the library writes in it is "<leaf>", with the
    // driver's extension or without.
    if (::mkdir(path.c_str(), 0777) != 0) return true;
    ::chmod(path.c_str(), 0777);
    const std::string leaf = name.substr(2, name.size() - 2 - 7);
    for (const std::string& file : {leaf, leaf + ".tif", leaf + "-journal"})
        ::symlink(victim_file.c_str(), (path + "/" + file).c_str());
    return true;
}

int SwapLoop(const std::string& folder, const std::string& victim_file, const std::string& victim_folder) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        std::perror("inotify");
        return 1;
    }
    // The test starts what is to be raced only once the watch stands.
    std::printf("ready\n");
    std::fflush(stdout);
    int swapped = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        struct pollfd fds[2] = {{0, POLLIN, 0}, {watch, POLLIN, 0}};
        if (::poll(fds, 2, 200) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) break;  // the test is done
        alignas(struct inotify_event) char buffer[8192];
        bool seen = false;
        while (::read(watch, buffer, sizeof buffer) > 0) seen = true;
        if (!seen) continue;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) continue;
        while (const struct dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            const bool private_folder = (name.rfind(".~", 0) == 0 && name.size() > 9) || EndsWith(name, ".~part");
            if (private_folder && Swap(folder, name, victim_file, victim_folder, swapped)) ++swapped;
        }
        ::closedir(dir);
    }
    std::printf("%d\n", swapped);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    if (!BecomeNobody(why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 77;
    }
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "check") return 0;
    if (command == "link" && argc == 4) {
        if (::symlink(argv[2], argv[3]) == 0) return 0;
        std::perror("symlink");
        return 1;
    }
    if (command == "mkdir" && argc == 3) {
        if (::mkdir(argv[2], 0777) == 0 && ::chmod(argv[2], 0777) == 0) return 0;
        std::perror("mkdir");
        return 1;
    }
    if (command == "rename" && argc == 4) {
        if (::rename(argv[2], argv[3]) == 0) return 0;
        std::perror("rename");
        return 1;
    }
    if (command == "file" && argc == 4) {
        const mode_t mode = static_cast<mode_t>(std::strtoul(argv[3], nullptr, 8));
        const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const char text[] = "another user's file";
        if (fd >= 0 && ::write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1) &&
            ::fchmod(fd, mode) == 0 && ::close(fd) == 0)
            return 0;
        std::perror("file");
        return 1;
    }
    if (command == "run" && argc >= 3) {
        ::execv(argv[2], argv + 2);
        std::perror("execv");
        return 127;
    }
    if (command == "swap" && argc == 5) return SwapLoop(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: foreign_user check | link <target> <link> | mkdir <folder> | file <file> <mode> | "
                         "rename <from> <to> | run <program> [<argument>...] | swap <folder> <victim file> "
                         "<victim folder>\n");
    return 2;
}
