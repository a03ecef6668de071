// A folder of the process's own beside an output, for files that a library
// creates by name (and may truncate through a link): nobody else may enter
// it, and it keeps no access list to hand down to what is made inside, so
// nothing another user plants there can redirect a write or open a file. Its files
// are renamed out to their real names once whole.
//
// The folder stands in a folder others may write, so its name may be taken
// away from it at any time (renaming a folder inside one parent needs only
// the right to write that parent): once made, it is reached through its
// descriptor alone, and the libraries that want a name get one that leads
// through that descriptor.
//
// Each folder holds the mark of the run that made it (the machine, its boot,
// the process and when it started, and the files it writes there, each named
// before it is written). What a killed run left is taken away by the next
// run that makes a private folder there, and only that: a folder named as
// this program names them, the user's own, closed (mode 0700), holding its
// mark and nothing but plain files its mark names (with their side files;
// an earlier mark names none, and then only the file the folder is named
// after counts), whose run has ended on this machine. Such a folder holding
// anything else is left whole, and the log names it for the user to remove.
// A folder without a mark (the user's, another user's renamed, an earlier
// release's, or one whose mark could not be written) or of another machine
// is never touched. While a folder stands, a lock on its name in the folder
// it stands in tells the runs of this machine that it is alive, as one more
// guard.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pathwalk.h"

namespace vlm {

class CPrivateFolder {
public:
    // Creates ".~<leaf of target>.XXXXXX" (mode 0700) in the folder |target|
    // was walked to, its mark naming the target's leaf as the file written.
    explicit CPrivateFolder(const CWalkedName& target);
    // The file a save writes for its target's leaf, where a driver names it
    // otherwise (IIODrv::WrittenName).
    struct Writes {
        std::string file;
    };
    // The same, its mark naming |written| as the file written.
    CPrivateFolder(const CWalkedName& target, const Writes& written);
    // Creates the folder |name| (mode 0700) in the folder walked to as
    // |folder| (a walk for a folder), exclusively; Error() is EEXIST when
    // something stands there already.
    CPrivateFolder(const CWalkedName& folder, const std::filesystem::path& name);
    // Removes the files in the folder, one by one through its descriptor,
    // and the folder itself while it still stands under its name (a folder
    // put inside it that holds anything keeps both).
    ~CPrivateFolder();
    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    bool IsMade() const { return m_Fd >= 0 || m_Aside; }
    // Why the folder could not be made; 0 when it was.
    int Error() const { return m_Error; }
    // Why, as a text for a message.
    std::wstring ErrorText() const;
    // The folder's name, for messages: it is never used to reach the folder.
    const std::filesystem::path& Path() const { return m_Path; }
    // A name that reaches the folder through its descriptor, whatever stands
    // under its own name meanwhile.
    const std::filesystem::path& Through() const { return m_Through; }
    // The target's leaf inside the folder, through the descriptor: where a
    // library writes.
    std::filesystem::path Inside() const { return m_Through / m_Leaf; }
    const std::filesystem::path& Leaf() const { return m_Leaf; }
    // The descriptors of the folder (-1 while set aside) and of the folder
    // it was made in (one for every private folder made there).
    int Fd() const { return m_Fd; }
    int ParentFd() const;
    // Closes the folder's own descriptor while what it holds waits for its
    // run's end: a held output costs no descriptor of its own. The folder
    // and its lock stay.
    void SetAside();
    // Takes a folder set aside up again: opened through the folder it was
    // made in, without following a link, and kept only when it is the very
    // folder made (device and inode). False, with Error() ESTALE, when
    // somebody moved it away or put something else under its name.
    bool Reopen();
    // True while the folder still stands under its own name: false once
    // somebody moved it away or put something else there.
    bool InPlace() const;
    // The message of a save given up because the folder was moved away.
    std::wstring MovedText() const;
    // Text of a library's messages with the descriptor's name replaced by
    // the folder's own.
    std::wstring ShownText(const std::wstring& text) const;
    // Creates the file |name| in the folder, exclusively (read and write,
    // mode 0666 less the umask); the descriptor, or -1 with errno. The file
    // is remembered by what it is: StillMade tells it is the one at |name|.
    // Its name goes into the mark first (see WillWrite).
    int CreateFile(const std::string& name) const;
    // Names |name| in the folder's mark as a file the run writes there (as
    // its driver writes it, IIODrv::WrittenName, with its side files),
    // before a library creates it by name: only the files a mark names go
    // with the folder of a killed run. A save's own file is named when the
    // folder is made.
    void WillWrite(const std::string& name) const;
    // False when |name| was made by CreateFile and what stands there now is
    // another file; true for names it did not make.
    bool StillMade(const std::string& name) const;
    // Renames the folder itself to |name| in the folder it was made in, unless
    // something stands there, with the mode |mode| and without its mark. It
    // is placed only holding the files |holds| (all of them, as their drivers
    // write them) and their side files, plain files all.
    // 0 or the errno: ESTALE when the folder no longer stands under its own
    // name or holds anything else (then it stays hidden, closed and marked).
    // Once renamed, the folder stays.
    int RenameTo(const std::filesystem::path& name, mode_t mode, const std::vector<std::string>& holds);
    // The names in the folder but its mark; false with errno when it cannot
    // be listed.
    bool List(std::vector<std::string>& names) const;

    // The folder private folders are made in, opened once for all of them.
    struct Parent;

private:
    // Makes |name| in the folder open as |parent|, shown as |folder|.
    void Open(int parent, const std::filesystem::path& folder, const std::string& name);
    // Writes this run's mark into the folder; false when it could not.
    bool Mark();
    void RemoveContents() const;

    std::shared_ptr<Parent> m_Parent;
    off_t m_LockAt = -1;  // where the folder's lock stands; -1 without one
    bool m_Aside = false;
    std::filesystem::path m_Path;
    std::filesystem::path m_Name;  // the folder's leaf in its parent
    std::filesystem::path m_Leaf;
    std::string m_Written;  // the file a save writes for m_Leaf; empty for other folders
    std::filesystem::path m_Through;
    int m_Fd = -1;
    dev_t m_Dev = 0;
    ino_t m_Ino = 0;
    int m_Error = 0;
    struct Made {
        std::string name;
        dev_t dev;
        ino_t ino;
    };
    mutable std::vector<Made> m_Made;
    // The files named in the mark, and its length as written.
    mutable std::vector<std::string> m_Writes;
    mutable size_t m_MarkBytes = 0;
    bool m_Kept = false;  // renamed to a real name: it stays
    bool m_Marked = false;
};

// Takes away, in the folder open as |folder| (shown as |shown|), the private
// folders that runs which ended without clearing up (killed, or the power
// gone) left, as told above: their files one by one by name, then the empty
// folder; through descriptors, never following a link, and none held open
// while it goes. Done once a run for each folder, by the first private folder
// made there; anything else is left as it stands, a folder of such a run
// holding anything else named in the log.
void SweepLeftFolders(int folder, const std::filesystem::path& shown);
// A new run: every folder is swept again when the run first writes there.
void NewSweepRound();

}  // namespace vlm
