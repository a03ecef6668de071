// Resolving a name the user gave, once, one component at a time through
// descriptors: every save (and the model's load) starts from the folder and
// last name found here and never uses the name again, so nothing another user
// renames or plants on the path afterwards can redirect it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace vlm {

// What a walk is for. Folder: the whole name must be a folder; Leaf() is ".".
// Beside: a name the program makes beside the user's (an id raster, a result
// file): its folder is walked, its last component taken as it stands, never
// followed, for whatever stands there is kept or refused as the earlier file.
// NewFolder: as Folder, and a folder missing on the way is made (mode 0777
// less the umask) in the folder the walk stands in, which the walk then
// enters through what it made: no name is looked up again after its check.
enum class WalkFor { Save, Load, Folder, Beside, NewFolder };

class CWalkedName;
bool WalkName(const std::filesystem::path& name, WalkFor purpose, CWalkedName& walked, std::wstring& refusal);

// The folder a name's last component stands in, open, and that component.
class CWalkedName {
public:
    CWalkedName();
    ~CWalkedName();
    CWalkedName(CWalkedName&& other) noexcept;
    CWalkedName& operator=(CWalkedName&& other) noexcept;
    CWalkedName(const CWalkedName&) = delete;
    CWalkedName& operator=(const CWalkedName&) = delete;

    // The real folder of the last component (O_RDONLY|O_DIRECTORY when it
    // could be opened for reading, else a descriptor good for *at calls only).
    int FolderFd() const { return m_FolderFd; }
    // The last component: no '/', never "..", "." only for a walk of a folder.
    const std::string& Leaf() const { return m_Leaf; }
    // The name as the user gave it, for messages.
    const std::filesystem::path& Shown() const { return m_Shown; }
    // The folder as the user named it, for messages.
    std::filesystem::path FolderShown() const;
    // The entry at Leaf() as it stands now, never followed; false when nothing stands there.
    bool StatLeaf(struct stat& st) const;

private:
    friend bool WalkName(const std::filesystem::path&, WalkFor, CWalkedName&, std::wstring&);
    int m_FolderFd = -1;
    std::string m_Leaf;
    std::filesystem::path m_Shown;
};

// Walks |name| (a relative one from the working folder) through descriptors:
// each component is opened without following it, a link's text is read
// through its descriptor and taken against the folder the link really stands
// in, ".." goes to the real parent, and at most 40 links are followed, as the
// kernel allows. A link anywhere on the path (the last component too) is
// followed only where nobody but the user or root can have made or moved it,
// or moved any folder on the way to it: the link and its folder belong to the
// user or to root, and every folder the walk has passed since its start (or
// since an absolute link it followed), going down or up by "..", belongs to
// the user or root and either can be written by its owner alone, or is sticky
// and holds the user's or root's entry the walk took. A folder the user's
// group can write counts as one others can write. Where an owner shown is
// made up by the disk (see OwnerMadeUpBy), that owner counts as the user's
// (asked once a walk for each disk and owner), and the walk must then end on
// that disk. Otherwise false, with
// |refusal| naming the link, its owner and the folder that lets others in;
// nothing is changed. A trusted link at the last component is followed even
// when it leads nowhere, so the user's own dangling link at a save's name
// leads the save to its target. On false, errno is EPERM for a link refused,
// else the system's reason.
bool WalkName(const std::filesystem::path& name, WalkFor purpose, CWalkedName& walked, std::wstring& refusal);

// The owner that a file the running user creates in the folder open as
// |folderFd| shows: the user on a disk that keeps owners, somebody else on
// one that makes them up (bindfs --force-user, exFAT or CIFS mounted for
// another uid, NFS squashing root). Found by creating a file there
// exclusively under a hidden name, looking at it through its descriptor and
// removing it; nothing is kept from one call to the next, since every folder
// may stand on another disk. False (errno set) when no file can be made there.
bool OwnerMadeUpBy(int folderFd, uid_t& owner);

// True when |owner| is the running user's in the folder open as |folderFd|:
// the user, or the owner a file made there shows (probed only when |owner|
// is not the user).
bool OwnedByUserIn(uid_t owner, int folderFd);

// Why the entry |entry| of the folder open as |folderFd| (its status
// |folder|, shown |shown|) is not read beside a file the user gave: another
// user's file in a folder others can write to, or another user's entry in a
// sticky folder, as a clause naming its owner; empty when nobody but the user
// or root can have made or replaced it there.
std::wstring SideFileDoubt(int folderFd, const struct stat& folder, const struct stat& entry,
                           const std::filesystem::path& shown);

// The whole text of the link |name| in the folder open as |dirfd| (an empty
// |name|: the link |dirfd| itself stands for, opened with O_PATH|O_NOFOLLOW),
// however long, whatever size lstat shows (0 for the links in /proc). False
// (errno set) when it cannot be read.
bool ReadLinkWhole(int dirfd, const std::string& name, std::string& text);

// The name under which the descriptor |fd| can be reached by a library that
// wants a name, and the text of a message with such names put back as |shown|.
std::filesystem::path NameThrough(int fd);
std::wstring ShownThrough(const std::wstring& text, int fd, const std::filesystem::path& shown);

// The user name of |uid|, or its number when it has none.
std::wstring UserName(uid_t uid);

}  // namespace vlm
