// The one road by which a file the programs write takes its real name: it is
// written whole in a private folder beside the name, synced, and renamed onto
// the name in one step, so a failure or a kill at any moment leaves the
// earlier file whole, and nothing another user put at the name is written
// through or taken over.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "fdchores.h"
#include "pathwalk.h"

namespace vlm {

class CPrivateFolder;

// How a file written in a private folder takes its real name.
struct PublishRule {
    // Something of another user at the name refuses the save (named, with its owner).
    bool refuseForeign = true;
    // The earlier file stays as "<name>_bk<n>" (its first free n).
    bool keepEarlierAsBackup = false;
    // False: a name somebody took meanwhile is never replaced (EEXIST comes back).
    bool replaceEarlier = true;
    // Permission bits: the earlier file's when it is a regular file of the
    // user's own, never set-user-id, set-group-id or sticky; otherwise those
    // of a new file (0666 less the umask).
};

// Makes the private folder in |target|'s folder, lets |write| write the file
// (|write| gets an open descriptor of the new empty file in the private
// folder and a name that reaches it through the folder's descriptor, for
// libraries that want a name), syncs it, applies the mode rule and renames it
// onto target.Leaf(). On any failure the earlier file stays whole, the
// private folder goes, and false comes back with |error| set (a whole
// message, and errno EPERM when another user's link or file refused it).
// |backup|, when given, gets the name the earlier file is kept under.
bool PublishFile(const CWalkedName& target, const PublishRule& rule,
                 const std::function<bool(int fd, const std::filesystem::path& through, std::wstring& error)>& write,
                 std::wstring& error, std::wstring* backup = nullptr);

// Saves |bytes| under the name |path| the user gave: the name is walked
// (WalkFor::Save) and the file published by |rule|. False with a whole
// message in |error| on any failure (errno as PublishFile sets it); the
// earlier file then stays whole.
bool SaveFileBytes(const std::filesystem::path& path, const std::string& bytes, std::wstring& error,
                   const PublishRule& rule = PublishRule());

// The step of PublishFile after the writing, for writers that build their
// file in |work| themselves (|work| made for a walked target): puts |temp|,
// a file in |work|, under |leaf| in the folder |work| was made in, shown as
// |shown|, by |rule|. Answers 0, or the errno with the message in |error|;
// |backup| gets the name the earlier file is kept under, if any.
int PublishFrom(const CPrivateFolder& work, const std::string& temp, const std::string& leaf,
                const std::filesystem::path& shown, const PublishRule& rule, std::wstring& backup,
                std::wstring& error);

}  // namespace vlm
