// Result text files: the five file names derived from one base path (or
// folder), the backups of earlier files, and the files of one save, written
// under temporary names and put in place together.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fdchores.h"

namespace vlm {

class CWalkedName;
class CPrivateFolder;

// Result file levels, in the order used everywhere.
enum ResultFileLevel : int32_t {
    rflCell = 0,
    rflPatch = 1,
    rflClass = 2,
    rflLand = 3,
    rflAdj = 4,
    rflCount = 5,
};

// "cell", "patch", "class", "land", "adj".
extern const wchar_t* const RESULT_FILE_SUFFIXES[rflCount];

// The message the savers log when a result file could not be created or written.
extern const wchar_t* const OUTPUT_FILES_ERROR;  // "Error(s) encountered while trying to create output files."

struct OutputFileEntry {
    bool m_HasName = false;
    std::wstring m_FileName;    // for messages: the file is reached by m_Leaf in the set's walked folder
    std::string m_Leaf;         // the name's last component in that folder
    std::wstring m_BackupName;  // empty while the file was not moved aside
    std::wstring m_TempName;    // the file being written for this name (in the private folder); empty when none
    int m_TempFd = -1;          // the descriptor that created it, open until its streams are closed
    int m_TempErrno = 0;        // why the temporary file could not be created; 0 when it was
    bool m_Written = false;     // a save put its file under this name
    std::wstring m_SavedAs;     // where that file stood when the save reported it; empty when gone
};

struct OutputFileSet {
    std::wstring m_BasePath;
    bool m_InFolder = false;  // the path given named a folder; the base path is <folder>/<stem>
    OutputFileEntry m_Entries[rflCount];  // cell, patch, class, land, adj
    std::vector<std::wstring> m_Errors;   // ready-made log messages, in order
    // The folder of the five names, walked once when the set was made: every
    // later step reaches the names through it, never by the names again.
    // Null when the set has no names.
    std::shared_ptr<CWalkedName> m_Folder;
    int m_FolderErrno = 0;  // why the folder could not be walked; 0 when it was, or is still to be
    // The private folder in m_Folder where a pending save writes its files.
    std::shared_ptr<CPrivateFolder> m_Work;

    bool HasErrors() const { return !m_Errors.empty(); }
    // The base the five names share (the base path less its extension); empty for a set without names.
    std::wstring WrittenBase() const;
    const std::wstring& get_FileName(int32_t level) const { return m_Entries[level].m_FileName; }

    // True when nothing exists under any of the five names (also true for a
    // set with errors, which has no names). A name whose existence cannot be
    // told counts as existing.
    bool NoneExists() const;
    // Moves one existing file aside to the first free "<name>_bk<n>", n from 1 to 1000.
    bool BackupFile(OutputFileEntry& entry);
    // Moves every file moved aside so far back to its name.
    bool RestoreBackups();
};

// The path less a trailing ".cell", ".patch", ".class", ".land", ".adj"
// (each tried once, in that order).
std::wstring StripResultSuffix(const std::wstring& path);

// The file stem of results saved into a folder: the model file's stem, or
// "results" for a model not saved yet (empty path).
std::wstring ResultFolderStem(const std::wstring& modelFile);

// Derives the base path and the five names and walks their folder once;
// records an error when the parent folder of the base path does not exist or
// another user's link on its way refuses it (the set then has no names). A path ending with "/" or
// naming an existing folder means that folder: the base path is then
// <folder>/<folderStem>.
OutputFileSet make_OutputFiles(const std::wstring& path, const std::wstring& folderStem = L"results");

// Records an error for every name of the set under which a folder or any
// other thing that is not a file stands: such a thing is never moved aside
// nor replaced. False when the set has errors afterwards.
bool CheckResultNames(OutputFileSet& files);

// Records an error, with the system's reason, when no file can be created in
// the folder of the set's names (a folder without write permission, a
// read-only file system): found before a run, not after its analysis. False
// when the set has errors afterwards.
bool CheckResultFolderWritable(OutputFileSet& files);

// Moves every existing result file of the set aside. On failure every file
// already moved is moved back and false is answered (the errors say why).
bool backup_OutputFiles(OutputFileSet& files);

typedef std::shared_ptr<std::ofstream> OutputStreamPtr;

// The open result files of one save. A stream that was not requested is
// closed and in a good state. Files are written as UTF-8.
struct OutputStreamSet {
    OutputStreamPtr m_Adjacency;
    OutputStreamPtr m_Cell;
    OutputStreamPtr m_Patch;
    OutputStreamPtr m_Class;
    OutputStreamPtr m_Land;
    bool m_AdjacencyRequested = false;
    std::wstring m_PatchPath;  // a name that opens the file the patch stream writes; empty when not known
    // The patch file, held open while m_PatchPath reaches it through its descriptor.
    std::shared_ptr<CFd> m_PatchFile;

    OutputStreamSet();
    // True when every stream is in a good state (requested files opened and
    // nothing has failed since).
    bool AllGood() const;
    // Flushes and closes every open file; true when every write succeeded.
    bool Close();
};

// Opens the requested files in the set's folder, created or emptied (a link
// at a name is never followed); a requested file that cannot be opened (or a
// set with errors) leaves its stream failed.
OutputStreamSet OpenOutputStreams(const OutputFileSet& files, bool cell, bool patch, bool cls, bool land,
                                  bool adj);

// Creates a private folder in the set's folder and a file in it for each
// requested name, and opens the streams on those through the descriptors
// that created them (never by name again); the names stay untouched. A temporary file that cannot be created leaves its stream failed.
OutputStreamSet OpenPendingStreams(OutputFileSet& files, bool cell, bool patch, bool cls, bool land, bool adj);

// Closes the streams of a pending save and makes their data durable; true
// when every write succeeded. Otherwise each file that failed gets an error
// naming it and the system's reason (a full disk, a size limit, no permission).
bool ClosePendingStreams(OutputFileSet& files, OutputStreamSet& streams);

// While it lives, hands what has been written into the temporary files of a
// pending save to the disk now and then, so that the sync on closing waits
// only for the last part. Does nothing where the system offers no such step.
class PendingWriteback {
public:
    explicit PendingWriteback(const OutputFileSet& files);
    ~PendingWriteback();
    PendingWriteback(const PendingWriteback&) = delete;
    PendingWriteback& operator=(const PendingWriteback&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// Puts every temporary file of the set under its name, as one step for the
// whole set: other saves into the same folder wait meanwhile, and
// |whilePlaced| runs before they go on (it reports the files while they are
// surely there; each entry's saved-as name tells where its file stands). A
// written name never stands empty meanwhile: its earlier file gets a second
// name first and the new file replaces it in one step. With |keepEarlier|
// whatever stands under any of the five names ends under its first free
// backup name; otherwise the earlier files of the written names go. On any
// failure every name holds what it held before, the temporary files are
// removed, the errors say why and the answer is false.
bool PlacePendingFiles(OutputFileSet& files, bool keepEarlier, const std::function<void()>& whilePlaced);

// Removes the temporary files of the set that are still there.
void DiscardPendingFiles(OutputFileSet& files);

// Writes wide text into a result file as UTF-8; nothing when the stream is
// closed or not in a good state.
void WriteResultText(std::ofstream& stream, const std::wstring& text);

}  // namespace vlm
