// Process-wide services: exceptions, message catalogue, checkpoints, versions,
// progress, message list, console log and the text conversions.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <thread>

#include "console/console_log.h"
#include "stx/dbg_checkpoints.h"
#include "support/test_support.h"
#include "vlm_core/decimaltext.h"
#include "vlm_core/inputfile.h"
#include "vlm_core/messagelist.h"
#include "vlm_core/parallel.h"
#include "vlm_core/progress.h"
#include "vlm_core/publish_hold.h"
#include "vlm_core/textconv.h"
#include "vlm_core/vlm_exception.h"
#include "vlm_core/vlm_version.h"

using namespace vlm;

TEST(MessageCatalogue, TextsAndUnknownIds) {
    struct Case { int id; const wchar_t* text; };
    const Case cases[] = {
        {1, L"ID"},
        {16, L"Mismatched classes found in imported table: %s"},
        {29, L"Starting run %d."},
        {36, L"Wrong number or layers in the batch list. This analysis type only supports single layer runs."},
        {39, L"No tile grid provided for the analysis. Please correct the sampling parameters and try again."},
        {17, L"Unknown message ID = 17"},
        {0, L"Unknown message ID = 0"},
        {40, L"Unknown message ID = 40"},
        {-3, L"Unknown message ID = -3"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetMessageText(c.id), c.text) << c.id;
}

TEST(Exceptions, MessagesAndHierarchy) {
    EXPECT_EQ(user_interruption(L"").get_Message(), L"Analysis interrupted by user.");
    EXPECT_EQ(user_interruption(L"x").get_Message(), L"Analysis interrupted by user.x");
    EXPECT_EQ(vlm_exception(L"Data error encountered: ", L"bad").get_Message(), L"Data error encountered: bad");
    EXPECT_EQ(duplicate_class_in_census(L"-999").get_Message(),
              L"Class census error. Most likely caused by NODATA and BACKGROUND having the same value: -999");
    EXPECT_EQ(too_many_classes_in_layer(L"7").get_Message(), L"Too many classes in layer: 7");
    bool caught_vlm = false, caught_std = false;
    try { throw user_interruption(L""); } catch (const vlm_exception&) { caught_vlm = true; }
    try { throw user_interruption(L""); } catch (const std::exception&) { caught_std = true; }
    EXPECT_TRUE(caught_vlm);
    EXPECT_TRUE(caught_std);
}

TEST(CheckPointHistory, RingAndTexts) {
    stx::CCheckPointHistory h;
    EXPECT_FALSE(h.has_Checkpoints());
    EXPECT_EQ(h.get_HistoryTextA(10), "");
    h.Add(5); h.Add(6); h.Add(7);
    EXPECT_TRUE(h.has_Checkpoints());
    EXPECT_EQ(h.get_HistoryTextA(2), "[6]\n[7]\n");
    EXPECT_EQ(h.get_HistoryTextW(2), L"[6]\n[7]\n");
    EXPECT_EQ(h.get_HistoryTextA(100), "[5]\n[6]\n[7]\n");
    EXPECT_EQ(h.get_HistoryTextA(0), "");
    EXPECT_EQ(h.get_HistoryTextA(-1), "");

    stx::CCheckPointHistory ring;
    int64_t last = 0;
    for (int id = 1; id <= 10005; ++id) last = ring.Record(id);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(ring.get_Count(), 10005);
    EXPECT_EQ(ring.get_HistoryTextA(3), "[10003]\n[10004]\n[10005]\n");
    // Asking for more than the capacity yields the capacity, newest last.
    const std::string all = ring.get_HistoryTextA(20000);
    EXPECT_EQ(all.rfind("[10005]\n"), all.size() - 8);
    EXPECT_EQ(all.find("[6]\n"), 0u);
}

TEST(CheckPointHistory, ProcessWide) {
    auto* h = stx::get_CheckPointHistory();
    int64_t slot = dbg_Checkpoint(4242);
    EXPECT_TRUE(h->has_Checkpoints());
    EXPECT_GE(slot, 0);
    EXPECT_EQ(h->get_HistoryTextA(1), "[4242]\n");
}

TEST(Services, LogAndTrackerInstallation) {
    auto first = std::make_shared<vlmtest::MemoryLog>();
    auto second = std::make_shared<vlmtest::MemoryLog>();
    auto before = set_Log(first);
    EXPECT_EQ(set_Log(second), first);
    LogAdd(4, L"hello");
    EXPECT_TRUE(first->entries.empty());
    ASSERT_EQ(second->entries.size(), 1u);
    EXPECT_EQ(set_Log(before), second);

    vlmtest::TrackerCapture cap;
    NotifyModelChanged();
    EXPECT_EQ(cap.count(), 1u);
    auto doc = set_ChangeTracker(create_ChangeTracker_NULL());
    NotifyModelChanged();
    get_ChangeTracker()->Disable();
    get_ChangeTracker()->Enable();
    EXPECT_EQ(cap.count(), 1u);
    set_ChangeTracker(doc);
}

TEST(Version, TextsOfBothPrograms) {
    auto w = create_Version(ProgramKind::Windowed);
    EXPECT_EQ(w->get_Version(), L"Velmora v4.2.1.612 [built on 2020-04-17]");
    EXPECT_EQ(w->get_BuildDate(), L"2020-04-17");
    auto c = create_Version(ProgramKind::Console);
    EXPECT_EQ(c->get_Version(), L"Velmora v4.2.1.612 [built on 2020-04-17]");
    EXPECT_EQ(c->get_BuildDate(), L"2020-04-17");
    EXPECT_FALSE(c->get_Copyright().empty());
}

TEST(ProgressReporter, FreshRangeAndPosition) {
    auto p = MakeProgressReporter(false);
    EXPECT_EQ(p->GetState(), 0);
    EXPECT_EQ(p->GetRange(), 0);
    EXPECT_EQ(p->GetPosition(), 0);
    EXPECT_EQ(p->GetText1(), L"");
    EXPECT_FALSE(p->IsChanged());
    EXPECT_NO_THROW(p->SetPosition(5));  // empty range never fails
    p->SetRange(0, 200);
    p->SetPosition(50);
    EXPECT_EQ(p->GetPosition(), 25);
    EXPECT_EQ(p->GetRange(), 200);
    p->SetRange(0, 3);
    p->SetPosition(2);
    EXPECT_EQ(p->GetPosition(), 66);
    // 64-bit arithmetic: no overflow for long computations.
    p->SetRange(0, 2000000000);
    p->SetPosition(1000000000);
    EXPECT_EQ(p->GetPosition(), 50);
}

TEST(ProgressReporter, ChangedFlag) {
    auto p = MakeProgressReporter(false);
    p->SetText1(L"a");
    EXPECT_TRUE(p->IsChanged());
    EXPECT_EQ(p->GetText1(), L"a");
    EXPECT_FALSE(p->IsChanged());
    p->SetText2(L"b");
    EXPECT_EQ(p->GetText2(), L"b");
    EXPECT_FALSE(p->IsChanged());
}

TEST(ProgressReporter, CancelIsStickyUntilFinished) {
    auto p = MakeProgressReporter(false);
    p->SetRange(0, 100);
    EXPECT_FALSE(p->SetState(1));
    EXPECT_TRUE(p->SetState(3));
    EXPECT_TRUE(p->SetState(1));
    EXPECT_EQ(p->GetState(), 3);
    EXPECT_THROW(p->SetPosition(10), user_interruption);
    EXPECT_EQ(p->GetPosition(), 10);
    try {
        p->SetText1(L"t");
        FAIL();
    } catch (const user_interruption& e) {
        EXPECT_EQ(e.get_Message(), L"Analysis interrupted by user.");
    }
    EXPECT_THROW(p->SetRange(0, 10), user_interruption);
    EXPECT_THROW(p->SetText2(L"u"), user_interruption);
    EXPECT_FALSE(p->SetState(4));
    EXPECT_EQ(p->GetState(), 4);
    EXPECT_NO_THROW(p->SetPosition(20));
}

TEST(ProgressReporter, CancelFromAnotherThread) {
    auto p = MakeProgressReporter(false);
    p->SetRange(0, 1000000);
    std::thread canceller([&] { p->SetState(3); });
    canceller.join();
    EXPECT_THROW(
        {
            for (int i = 0; i < 1000000; ++i) p->SetPosition(i);
        },
        user_interruption);
}

TEST(ProgressReporter, PassThrough) {
    auto p = MakeProgressReporter(true);
    EXPECT_EQ(p->GetState(), 4);
    EXPECT_FALSE(p->SetState(3));
    EXPECT_NO_THROW(p->SetPosition(1));
    EXPECT_NO_THROW(p->SetText1(L"x"));
    EXPECT_EQ(p->GetRange(), 100);
    EXPECT_EQ(p->GetPosition(), 100);
    EXPECT_EQ(p->GetText1(), L"");
    EXPECT_FALSE(p->IsChanged());
}

TEST(MessageList, QueueAndFlush) {
    vlmtest::LogCapture cap;
    MessageList list;
    AddMessage(list, 2, L"a", false);
    EXPECT_TRUE(list.empty());
    FlushMessages(list);
    EXPECT_TRUE(cap.log().entries.empty());
    AddMessage(list, 2, L"a", true);
    AddMessage(list, 4, L"b", true);
    AddMessageFront(list, 3, L"c", true);
    FlushMessages(list);
    FlushMessages(list);
    ASSERT_EQ(cap.log().entries.size(), 6u);
    EXPECT_EQ(cap.log().entries[0], std::make_pair(3u, std::wstring(L"c")));
    EXPECT_EQ(cap.log().entries[1], std::make_pair(2u, std::wstring(L"a")));
    EXPECT_EQ(cap.log().entries[2], std::make_pair(4u, std::wstring(L"b")));
    EXPECT_EQ(cap.log().entries[3].second, L"c");
}

TEST(TextConversion, RoundTripsAndFallbacks) {
    const std::wstring samples[] = {L"", L"plain.tif", L"K\u00f6ln/\u00e9t\u00e9 \u6797\u5730.vmd", L"\U0001F332 forest"};
    for (const auto& s : samples) EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
    EXPECT_EQ(ToUtf8(L"\u00e9"), "\xC3\xA9");
    // A UTF-16 surrogate pair held in wide text is joined into one character.
    std::wstring pair;
    pair.push_back(static_cast<wchar_t>(0xD83C));
    pair.push_back(static_cast<wchar_t>(0xDF32));
    EXPECT_EQ(ToUtf8(pair), "\xF0\x9F\x8C\xB2");
    // A lone surrogate is replaced, never dropped.
    std::wstring lone(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(ToUtf8(lone), "\xEF\xBF\xBD");
    // Single-byte text that is not UTF-8 keeps every character.
    EXPECT_EQ(FromUtf8("caf\xE9"), L"caf\u00e9");
    EXPECT_EQ(FromUtf8("a\xC3"), L"a\u00c3");
    EXPECT_EQ(FromPath(ToPath(L"dir/\u00fcber.txt")), L"dir/\u00fcber.txt");
}

// Linux file names are bytes: one that is not UTF-8 reads into escapes that
// give the same bytes back, while file text keeps its single-byte reading.
TEST(TextConversion, FileNamesKeepTheirBytes) {
    struct Case {
        std::string bytes;
        std::wstring wide;
    };
    const Case cases[] = {
        {"plain.tif", L"plain.tif"},
        {"caf\xC3\xA9.asc", L"caf\u00e9.asc"},
        {"caf\xE9.asc", L"caf\xDCE9.asc"},           // Latin-1 byte in a name
        {"m\xFF\xFE.vmd", L"m\xDCFF\xDCFE.vmd"},     // never UTF-8
        {"a\xC3", L"a\xDCC3"},                         // cut sequence
        {"\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"},       // encoded surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FromUtf8Name(c.bytes), c.wide);
        EXPECT_EQ(ToUtf8(FromUtf8Name(c.bytes)), c.bytes);
        EXPECT_EQ(ToPath(FromUtf8Name(c.bytes)).native(), c.bytes);
    }
    EXPECT_EQ(FromUtf8("caf\xE9"), L"caf\u00e9");
    EXPECT_EQ(FromPath(std::filesystem::path(std::string("x\xFF"))), L"x\xDCFF");

    vlmtest::TempDir dir;
    const std::filesystem::path odd = dir.path() / std::string("m\xFF.txt");
    vlmtest::WriteFileBytes(odd, "text");
    std::string bytes;
    std::wstring reason;
    EXPECT_EQ(ReadInputFile(FromPath(odd), 100, bytes, reason), InputRead::Ok) << ToUtf8(reason);
    EXPECT_EQ(bytes, "text");
}

TEST(TextConversion, ControlCharactersAreShownEscaped) {
    EXPECT_EQ(EscapeControls(L"a\tb\r\nc\x1B[2J\x7F\x85 \u00e9\\"), L"a\\tb\\r\\nc\\x1B[2J\\x7F\\x85 \u00e9\\");
    EXPECT_EQ(EscapeControls(L"name\xDCFF"), L"name\\xFF");
    testing::internal::CaptureStdout();
    MakeConsoleLog()->Add(4, L"evil\x1B]0;title\x07 name\nsecond line");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "evil\\x1B]0;title\\x07 name\\nsecond line\n");
}

// What is not a regular file is refused before a byte is read; so is a file
// over the bound. Missing files and folders keep their plain failure.
TEST(InputFile, RefusesSpecialAndOversizedFiles) {
    vlmtest::TempDir dir;
    const std::filesystem::path fifo = dir.path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    vlmtest::WriteFileBytes(dir.path() / "ten", "0123456789");
    struct Case {
        std::wstring path;
        uint64_t bound;
        InputRead outcome;
        std::wstring reason;
    };
    const Case cases[] = {
        {dir.wpath("ten"), 10, InputRead::Ok, L""},
        {dir.wpath("ten"), 9, InputRead::Refused,
         L"it holds 10 bytes, more than the 9 bytes such a file may hold"},
        {FromPath(fifo), 100, InputRead::Refused, L"it is a named pipe, not a regular file"},
        {L"/dev/zero", 100, InputRead::Refused, L"it is a device, not a regular file"},
        {dir.wpath("missing"), 100, InputRead::CannotOpen, L"No such file or directory"},
        {FromPath(dir.path()), 100, InputRead::CannotOpen, L"it is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        std::string bytes;
        std::wstring reason;
        EXPECT_EQ(ReadInputFile(c.path, c.bound, bytes, reason), c.outcome);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(bytes.empty(), c.outcome != InputRead::Ok);
    }
    EXPECT_EQ(SpecialFileProblem(FromPath(fifo)), L"it is a named pipe, not a regular file");
    EXPECT_EQ(SpecialFileProblem(FromPath(dir.path())), L"");
    EXPECT_EQ(SpecialFileProblem(dir.wpath("missing")), L"");
    EXPECT_EQ(FileNotReadText(L"/tmp/a\nb", L"it is a device, not a regular file"),
              L"The file \"/tmp/a\\nb\" was not read: it is a device, not a regular file.");
    std::string bom = "\xEF\xBB\xBFID";
    SkipUtf8Bom(bom);
    EXPECT_EQ(bom, "ID");
}

TEST(TextConversion, WideFormatting) {
    EXPECT_EQ(wfmt(L"Analyzing file: %s", std::wstring(L"a.tif")), L"Analyzing file: a.tif");
    EXPECT_EQ(wfmt(L"Run %d ended.", 3), L"Run 3 ended.");
    EXPECT_EQ(wfmt(L"%12.4f|", 1.5), L"      1.5000|");
    EXPECT_EQ(wfmt(L"%s and %s", 1), L"1 and ");  // missing argument: no throw
}

// A real value as text that reads back as the same value: the decimals asked
// for where they hold the value (as "%.4f" wrote batch lines), more where
// they do not; worked out by hand.
TEST(TextConversion, ExactDecimalTextReadsBackAsTheValue) {
    struct Case {
        double value;
        int decimals;
        const wchar_t* text;
    };
    const Case cases[] = {
        {30.0, 4, L"30.0000"},          {0.1, 4, L"0.1000"},
        {772.216705007334, 4, L"772.216705007334"},
        {772.216705007334, 2, L"772.216705007334"},
        {123.456, 2, L"123.456"},       {100.0, 2, L"100.00"},
        {-1.0, 3, L"-1.000"},           {12.5, 0, L"12.5"},
        {1e-20, 2, L"1e-20"},           {0.30000000000000004, 2, L"0.30000000000000004"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExactDecimalText(c.value, c.decimals), c.text) << c.value;
        EXPECT_EQ(std::stod(ToUtf8(ExactDecimalText(c.value, c.decimals))), c.value) << c.value;
    }
}

TEST(ConsoleLog, PrintsEachMessageAsOneLine) {
    testing::internal::CaptureStdout();
    auto log = MakeConsoleLog();
    log->Add(3, L"same");
    log->Add(8, L"same");
    log->Add(4, L"keep %s and %d \u00e9");
    log->AddList(4, {});
    log->AddList(2, {L"x", L"y"});
    MakeConsoleUI()->ShowMessage(L"Done", L"Info", 0);
    log->Add(4, L"next");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "same\nsame\nkeep %s and %d \xC3\xA9\nx\ny\nInfo : Done\nnext\n");
    auto ui = MakeConsoleUI();
    EXPECT_EQ(ui->SelectFile(L"m", L"", L"given.tif", L"*", L"c", 17), L"a_file_name");
    EXPECT_EQ(ui->SelectDirectory(L"m", L"", L"c"), L"a_folder_name");
}

// The worker pool: VLM_THREADS sets its size; every index is visited once in
// blocks no longer than the grain, and a body's exception reaches the caller.
TEST(ParallelBlocks, VisitsEachIndexOnceAndHonoursThreadSetting) {
    const char* saved = std::getenv("VLM_THREADS");
    const std::string keep = saved ? saved : "";
    for (const char* setting : {"1", "3", "8"}) {
        setenv("VLM_THREADS", setting, 1);
        EXPECT_EQ(vlm::get_ThreadCount(), std::atoi(setting));
        std::vector<std::atomic<int>> hits(1003);
        vlm::ParallelBlocks(hits.size(), 10, [&](size_t bgn, size_t end) {
            EXPECT_LE(end - bgn, 10u);
            for (size_t i = bgn; i < end; ++i) ++hits[i];
        });
        for (const auto& h : hits) ASSERT_EQ(h.load(), 1);
        EXPECT_THROW(vlm::ParallelBlocks(100, 7,
                                         [](size_t bgn, size_t) {
                                             if (bgn >= 50) throw std::runtime_error("block failed");
                                         }),
                     std::runtime_error);
    }
    for (const char* bad : {"0", "-2", "x", ""}) {
        setenv("VLM_THREADS", bad, 1);
        EXPECT_GE(vlm::get_ThreadCount(), 1);
    }
    if (saved) setenv("VLM_THREADS", keep.c_str(), 1); else unsetenv("VLM_THREADS");
}

namespace {

// A field of /proc/self/status in kB (or a count), -1 when absent.
long StatusField(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// Bounded: true once |done| holds, false after 10 s.
template <typename Done>
bool Within10s(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

// The size of the heap (the C library's main arena) in kB.
long HeapKB() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.size() < 6 || line.compare(line.size() - 6, 6, "[heap]") != 0) continue;
        const size_t dash = line.find('-');
        const unsigned long bgn = std::stoul(line.substr(0, dash), nullptr, 16);
        const unsigned long end = std::stoul(line.substr(dash + 1), nullptr, 16);
        return static_cast<long>((end - bgn) >> 10);
    }
    return 0;
}

// A child process's failure: says what did not hold and exits 1.
[[noreturn]] void FailInChild(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::_Exit(1);
}

// The child's address space is limited to 1 MiB more than it takes, and
// its runs ask for 8 threads.
void LimitAndAskFor8Threads() {
    const rlim_t room = static_cast<rlim_t>(StatusField("VmSize") + (1L << 20)) * 1024;
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0) FailInChild("no limit set");
    setenv("VLM_THREADS", "8", 1);
    vlm::SetRunMemoryNeed(uint64_t(1) << 20);
}

// What the test keeps for a thread, as the engines' scratch tables are kept,
// and whether a step's start made what it makes at once.
thread_local std::vector<char> t_Kept;
thread_local bool t_MadeAtStart = false;
const vlm::CThreadKeep kTestKeep([] { std::vector<char>().swap(t_Kept); }, [] { t_MadeAtStart = true; });

// Runs in a process of its own (the pool is made once per process): exits 0
// when everything holds, else says what did not and exits 1.
[[noreturn]] void PoolUnderALimit() {
    const auto fail = FailInChild;
    LimitAndAskFor8Threads();
    std::vector<std::atomic<int>> hits(50 * 100);
    std::mutex mutex;
    std::set<std::thread::id> ids;
    const long before = StatusField("VmSize");
    if (vlm::get_ThreadCount() != 8) fail("not 8 threads: " + std::to_string(vlm::get_ThreadCount()));

    // Every index once, outer blocks on more than one thread, loops within
    // loops, each block's memory its own.
    vlm::ParallelBlocks(50, 1, [&](size_t bgn, size_t) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ids.insert(std::this_thread::get_id());
        }
        Within10s([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return ids.size() > 1;
        });
        vlm::ParallelBlocks(100, 7, [&](size_t b, size_t e) {
            std::vector<char> scratch(3000 * (e - b), 'x');
            for (size_t i = b; i < e; ++i) ++hits[bgn * 100 + i];
        });
    });
    if (ids.size() < 2) fail("the blocks ran on one thread");
    if (!std::all_of(hits.begin(), hits.end(), [](const std::atomic<int>& h) { return h.load() == 1; }))
        fail("an index not visited once");
    try {
        vlm::ParallelBlocks(100, 7, [](size_t bgn, size_t) {
            if (bgn >= 50) throw std::runtime_error("block failed");
        });
        fail("a block's exception was lost");
    } catch (const std::runtime_error&) {
    }

    // Tasks run beside the caller, no more than the group's number at once.
    {
        std::atomic<int> running{0}, most{0}, ended{0};
        vlm::CTaskGroup group(2);
        for (int k = 0; k < 20; ++k)
            group.Enqueue([&] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                --running;
                ++ended;
            });
        if (!Within10s([&] { return ended.load() == 20; })) fail("tasks did not run");
        if (most.load() > 2) fail("more tasks at once than asked: " + std::to_string(most.load()));
    }

    // Once the threads are ended the process is as it was before they were
    // made: no thread, no stack, nothing they took is left mapped.
    const auto as_before = [&](const std::string& how) {
        if (!Within10s([] { return StatusField("Threads") == 1; })) fail("threads left after " + how);
        const long after = StatusField("VmSize");
        if (after > before + 512)
            fail(how + " left " + std::to_string(after - before) + " kB more mapped than before the threads");
        if (vlm::get_ThreadCount() != 1) fail("more than one thread after " + how);
    };

    // Memory short between loops: the idle threads are ended, not within a
    // loop nor on another thread than the loops'.
    std::atomic<bool> ended_within{false};
    vlm::ParallelBlocks(16, 1, [&](size_t, size_t) {
        if (vlm::GiveBackIdleThreads()) ended_within = true;
    });
    if (ended_within) fail("threads ended within a loop");
    bool ended_beside = true;
    vlm::CSideThread([&] { ended_beside = vlm::GiveBackIdleThreads(); }).join();
    if (ended_beside) fail("threads ended from a thread beside the pool");
    if (!vlm::GiveBackIdleThreads()) fail("the idle threads were not ended");
    as_before("ending the idle threads");

    // The next run has its threads again; a step that runs out on them
    // falls back to one.
    vlm::EndThreadFallBack();
    if (vlm::get_ThreadCount() != 8) fail("not 8 threads for the next run");
    std::atomic<int> blocks{0};
    vlm::ParallelBlocks(64, 1, [&](size_t, size_t) { ++blocks; });
    if (blocks.load() != 64) fail("a loop of the next run missed blocks");
    // The step's own blocks lie in the heap below a block the thread keeps
    // from it: once they are freed, the fall-back frees the kept one too, and
    // the heap is as small as before the step (2 MiB smaller).
    t_Kept.reserve(1000);
    vlm::BeginThreadStep();
    if (!t_MadeAtStart) fail("the step's start did not make what the thread keeps");
    if (t_Kept.capacity() != 0) fail("the step's start left what the thread kept from before");
    vlm::ReleaseFreeMemory();
    const long heap_before = HeapKB();
    {
        std::vector<std::unique_ptr<char[]>> blocks_of_the_step;
        blocks_of_the_step.reserve(100000);
        while (HeapKB() < heap_before + 2048 && blocks_of_the_step.size() < 100000)
            blocks_of_the_step.emplace_back(new char[1000]);
        // Larger than every free block left: taken from the heap's top.
        t_Kept.reserve(60000);
    }
    if (HeapKB() < heap_before + 2048) fail("the step's blocks were not taken from the heap");
    if (!vlm::FallBackToOneThread()) fail("no fall-back");
    if (!t_Kept.empty() || t_Kept.capacity() != 0) fail("the fall-back left what the thread keeps");
    // (The C library trims its heap's top from 128 kB free on.)
    if (HeapKB() > heap_before + 256)
        fail("the fall-back left the heap " + std::to_string(HeapKB() - heap_before) +
             " kB larger than before the step");
    as_before("the fall-back");
    std::_Exit(0);
}

// A later run on a thread of its own (as the windowed program starts each)
// whose layer gives the threads of an earlier run back between loops, and
// still runs short: the layer ran on them, so it is run again on one from
// its start; the next layer, on one thread from its start, is not.
[[noreturn]] void StepGivingBackUnderALimit() {
    const auto fail = FailInChild;
    LimitAndAskFor8Threads();
    const auto loop = [] {
        std::atomic<int> blocks{0};
        vlm::ParallelBlocks(64, 1, [&](size_t, size_t) { ++blocks; });
        return blocks.load() == 64;
    };
    vlm::EndThreadFallBack();
    vlm::BeginThreadStep();
    if (!loop() || vlm::get_ThreadsInUse() != 8) fail("the first run's loop not on 8 threads");

    vlm::EndThreadFallBack();
    vlm::CSideThread([&] {
        vlm::BeginThreadStep();
        if (!loop()) fail("a loop of the second run missed blocks");
        if (!vlm::GiveBackIdleThreads()) fail("the second run's thread did not give the idle threads back");
        if (vlm::get_ThreadsInUse() != 8) fail("the step that gave its threads back not said to run on 8");
        if (!vlm::FallBackToOneThread()) fail("the step that gave its threads back was not run again on one");
        if (vlm::FallBackToOneThread()) fail("the step was run again on one twice");
        vlm::BeginThreadStep();
        if (vlm::FallBackToOneThread()) fail("a step on one thread from its start was run again");
        if (vlm::get_ThreadsInUse() != 1) fail("a step on one thread said to run on more");
    }).join();
    std::_Exit(0);
}

// Without a limit of the address space a step on more threads starts as
// one on one thread does: what the thread keeps stays, and nothing is made
// for it (freeing and making it serves only a step run again under a limit).
[[noreturn]] void StepWithoutALimit() {
    setenv("VLM_THREADS", "8", 1);
    if (vlm::get_ThreadCount() != 8) FailInChild("not 8 threads: " + std::to_string(vlm::get_ThreadCount()));
    t_Kept.reserve(1000);
    t_MadeAtStart = false;
    vlm::BeginThreadStep();
    if (t_Kept.capacity() < 1000) FailInChild("the step's start freed what the thread keeps");
    if (t_MadeAtStart) FailInChild("the step's start made what the thread keeps");
    std::_Exit(0);
}

}  // namespace

// Under a limit of the address space (ulimit -v) the pool's threads run
// loops and tasks as without one; where memory runs out between loops, and
// where a step that ran out on them falls back to one thread, every byte
// they took is given back (their stacks, what was made for them): a layer
// going on or run again on one thread needs a fresh run's room.
TEST(ParallelBlocks, UnderALimitTheThreadsGiveBackAllTheyTookWhenMemoryRunsShort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PoolUnderALimit(), testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(StepGivingBackUnderALimit(), testing::ExitedWithCode(0), "^$");
}

TEST(ParallelBlocks, WithoutALimitAStepKeepsWhatItsThreadKeeps) {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY)
        GTEST_SKIP() << "the tests run under a limit of the address space";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StepWithoutALimit(), testing::ExitedWithCode(0), "^$");
}

namespace {

// Runs in a process of its own (the heap is measured): a layer holds
// |outputs| above 2 MiB of its blocks, after an earlier layer's, and is
// dropped; exits 0 when the heap shrinks back under what the layer took.
[[noreturn]] void HeldOutputsDropped(int outputs) {
    vlm::CPublishHold hold;
    hold.Hold([] { return true; });
    const size_t mark = hold.Count();
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(2048);
    vlm::ReleaseCachedAndFreeMemory();
    const long before = HeapKB();
    for (int k = 0; k < 2048; ++k) blocks.emplace_back(new char[1000]);
    for (int k = 0; k < outputs; ++k) hold.Hold([] { return true; });
    blocks.clear();
    hold.DropFrom(mark);
    if (hold.Count() != mark) FailInChild("the layer's outputs still held");
    vlm::ReleaseCachedAndFreeMemory();
    if (HeapKB() > before + 256)
        FailInChild("the heap kept " + std::to_string(HeapKB() - before) + " kB above the layer's start");
    std::_Exit(0);
}

}  // namespace

// What a layer held for publishing, dropped when the layer is run again
// after more threads ran out, leaves nothing high in the heap: the layer run
// again has a fresh run's room, whether it held few outputs or many.
TEST(PublishHold, ALayerDroppedLeavesNoBlockAboveWhatItTook) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int outputs : {3, 100}) {
        SCOPED_TRACE(outputs);
        EXPECT_EXIT(HeldOutputsDropped(outputs), testing::ExitedWithCode(0), "^$");
    }
}

namespace {

// Runs in a process of its own (the heap is measured and limited): under a
// limit of the address space, 32 MiB of small blocks (as a layer's patches
// and rows), freed in the order they were made, give the heap back as they
// go, and an array of 48 MiB then fits where it would fit with nothing
// before it; exits 0 when both hold.
[[noreturn]] void SmallBlocksFreedUnderALimit() {
    setenv("VLM_THREADS", "1", 1);
    const rlim_t room = static_cast<rlim_t>(StatusField("VmSize") + (64L << 10)) * 1024;
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0) FailInChild("no limit set");
    if (vlm::get_ThreadCount() != 1) FailInChild("not one thread");
    constexpr size_t kBlocks = size_t(1) << 19;  // of 64 bytes each in the heap
    std::unique_ptr<void*[]> blocks(new void*[kBlocks]);
    vlm::ReleaseCachedAndFreeMemory();
    const long before = HeapKB();
    for (size_t k = 0; k < kBlocks; ++k)
        if ((blocks[k] = std::malloc(48)) == nullptr) FailInChild("no room for the small blocks");
    if (HeapKB() < before + (16L << 10)) FailInChild("the small blocks did not grow the heap");
    for (size_t k = 0; k < kBlocks; ++k) std::free(blocks[k]);
    const long kept = HeapKB() - before;
    if (kept > 256) FailInChild("the freed blocks kept the heap " + std::to_string(kept) + " kB above its start");
    try {
        std::unique_ptr<char[]> array(new char[size_t(48) << 20]);
    } catch (const std::bad_alloc&) {
        FailInChild("no room for 48 MiB after the small blocks were freed");
    }
    std::_Exit(0);
}

}  // namespace

// Under a limit of the address space the heap comes down as the blocks a
// step made are freed, not only when a large one is: a layer run again on
// one thread after more ran out, and the next layer, find the room the
// freed ones took.
TEST(HeapUnderALimit, SmallBlocksFreedGiveTheirRoomBackForTheNextArray) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SmallBlocksFreedUnderALimit(), testing::ExitedWithCode(0), "^$");
}
