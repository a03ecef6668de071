// The layer dialog of the windowed program with a map in degrees, on a screen
// of each size a user has and under a window manager: the no-data value the
// user types for a map that declares none is the one its refusal's advice
// carries, after the checks the console makes of that value; a background
// the band's value shares is asked of at OK, as typed; a band's own no-data
// cells are never a class a layer's value of their negative loses; the window
// that says the map is being read shows its words while the read holds the
// program; and a key pressed meanwhile does not answer the refusal unseen.
// Each case starts the program afresh (CTest runs every case on its own).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "support/gui_shell_support.h"
#include "support/gui_test_main.h"
#include "support/test_support.h"
#include "vlm_core/grd_batch.h"
#include "vlm_core/model_cat.h"
#include "vlm_core/session.h"
#include "vlm_core/textconv.h"
#include "vlm_gui/app.h"
#include "vlm_gui/busyreading.h"
#include "vlm_gui/dlg_selectinputlayer.h"
#include "vlm_gui/doc_categorical.h"
#include "vlm_gui/gui_log.h"
#include "vlm_gui/mainframe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// Xlib's macros clash with names used by the toolkit and the tests.
#undef Status
#undef None
#undef Bool

namespace fs = std::filesystem;

wxApp* vlmtest::CreateGuiTestApp()
{
    static vlmtest::PrivateHome home("units");
    return new CVLM_App;
}

namespace {
// Called at each opening of a map through GDAL on the GUI thread, before the
// opening: the test's way into the program while a read holds it.
std::function<void()> g_AtOpening;
}  // namespace

// Every opening of a map passes here on its way to GDAL's own: the link
// binds the program's calls to this definition in this test program alone,
// and the program is not changed for it.
extern "C" GDALDatasetH GDALOpenEx(const char* name, unsigned int flags, const char* const* drivers,
                                   const char* const* options, const char* const* siblings)
{
    using Open = GDALDatasetH (*)(const char*, unsigned int, const char* const*, const char* const*,
                                  const char* const*);
    static const auto gdal_own = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "GDALOpenEx"));
    if (g_AtOpening && wxThread::IsMain())
        g_AtOpening();
    return gdal_own(name, flags, drivers, options, siblings);
}

namespace {

using vlmtest::ChooseRow;
using vlmtest::Click;
using vlmtest::FindNamed;
using vlmtest::RowOf;
using Dialog = vlm::CDLG_SelectInputLayer;
constexpr auto& App = vlmtest::StartedApp;
const char* const kGeoTIFF = "GeoTIFF grid (.tif)";

// The coordinate systems the maps are written in, with a corner and a cell
// size of each one's unit.
struct Units
{
    const char* name;
    int epsg;
    double transform[6];
};
const Units kMetres{"metres", 32633, {500000.0, 30.0, 0.0, 5500000.0, 0.0, -30.0}};
const Units kDegrees{"degrees", 4326, {10.0, 0.0005, 0.0, 50.0, 0.0, -0.0005}};
const Units kUSFeet{"US survey feet", 2263, {1000000.0, 100.0, 0.0, 200000.0, 0.0, -100.0}};

// A GeoTIFF of |cols| x |rows| cells of the given type and units whose band
// declares the no-data value given, or none: a ring |ring| cells wide of
// |outside|, and inside it classes 1, 2 and 3 in bands of 4 columns.
void WriteRingMap(const fs::path& path, std::optional<double> declared, int cols, int rows, int ring,
                  uint8_t outside, const Units& units, GDALDataType type)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDatasetH ds = GDALCreate(driver, path.string().c_str(), cols, rows, 1, type, nullptr);
    ASSERT_NE(ds, nullptr);
    double transform[6];
    std::copy(std::begin(units.transform), std::end(units.transform), transform);
    GDALSetGeoTransform(ds, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OSRImportFromEPSG(srs, units.epsg), OGRERR_NONE);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    GDALSetProjection(ds, wkt);
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (declared)
        GDALSetRasterNoDataValue(band, *declared);
    std::vector<uint8_t> cells(rows * cols, outside);
    for (int r = ring; r < rows - ring; ++r)
        for (int c = ring; c < cols - ring; ++c)
            cells[r * cols + c] = static_cast<uint8_t>(1 + (c - ring) / 4);
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Byte, 0, 0), CE_None);
    GDALClose(ds);
}

// A map in degrees, 14 columns by 12 rows: a ring of 255 outside, and inside
// it 10 rows of classes 1, 2 and 3 (40 cells each).
void WriteMapInDegrees(const fs::path& path, std::optional<double> declared, GDALDataType type = GDT_Byte)
{
    WriteRingMap(path, declared, 14, 12, 1, 255, kDegrees, type);
}

// The user dialogue of the tests, keeping each message's caption as well.
class CaptionUI : public vlmtest::PickingUI
{
public:
    void ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t) override
    {
        messages.push_back(text);
        captions.push_back(caption);
    }
    std::vector<std::wstring> captions;
};

// The words of the dialog's reading window, where a shown window holds them.
wxStaticText* ReadingWords()
{
    std::function<wxStaticText*(wxWindow*)> find = [&find](wxWindow* window) -> wxStaticText* {
        auto* text = wxDynamicCast(window, wxStaticText);
        if (text && text->IsShown() && text->GetLabelText() == wxString(Dialog::kReadingTheMap))
            return text;
        for (wxWindow* child : window->GetChildren())
            if (wxStaticText* found = find(child))
                return found;
        return nullptr;
    };
    for (wxWindow* top : wxTopLevelWindows)
        if (top->IsShown())
            if (wxStaticText* found = find(top))
                return found;
    return nullptr;
}

// What the display shows in the rectangle, read from the X server: what the
// user sees, whatever the toolkit believes it drew.
wxImage Shown(wxRect rect)
{
    wxImage image;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return image;
    // A rectangle reaching off the screen cannot be read.
    rect.Intersect(wxRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                          DisplayHeight(display, DefaultScreen(display))));
    if (rect.IsEmpty())
    {
        XCloseDisplay(display);
        return image;
    }
    XImage* shot =
        XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height, AllPlanes, ZPixmap);
    if (shot)
    {
        image.Create(rect.width, rect.height);
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x)
            {
                const unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}

// Keeps an image as <name>.png in the folder VLM_GUI_SCREENSHOTS names, if
// any, without handling a single event (a read may be holding the program).
void KeepShot(const wxImage& image, const std::string& name)
{
    const char* folder = std::getenv("VLM_GUI_SCREENSHOTS");
    if (!folder || !image.IsOk())
        return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    image.SaveFile(wxString(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}

// Whether the image holds more than one colour (words on their ground).
bool HoldsMarks(const wxImage& image)
{
    const unsigned char* data = image.GetData();
    const size_t bytes = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
    for (size_t i = 3; i < bytes; i += 3)
        if (std::memcmp(data, data + i, 3) != 0)
            return true;
    return false;
}

// The pixels in which two images of one size differ; -1 for other sizes.
long DifferingPixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return -1;
    long differ = 0;
    const size_t pixels = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    for (size_t i = 0; i < pixels; ++i)
        differ += std::memcmp(a.GetData() + 3 * i, b.GetData() + 3 * i, 3) != 0;
    return differ;
}

// Escape, pressed on the keyboard as the display takes it: to the window
// that has the focus, queued until the program reads its input. (The
// toolkit loads the X library of simulated input for its own use.)
void PressEscape()
{
    using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);
    const auto fake = reinterpret_cast<FakeKey>(dlsym(RTLD_DEFAULT, "XTestFakeKeyEvent"));
    ASSERT_NE(fake, nullptr);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned int key = XKeysymToKeycode(display, XK_Escape);
    fake(display, key, 1, 0);
    fake(display, key, 0, 0);
    XSync(display, 0);
    XCloseDisplay(display);
}

// The program started, a new document with its input page shown, and a
// session whose user dialogue is the test's; the session is put back at the
// end.
class UnitsCase
{
public:
    explicit UnitsCase(std::shared_ptr<vlmtest::PickingUI> ui) : m_Session(vlm::set_Session(vlm::create_Session(ui)))
    {
        doc = vlmtest::NewModelDocument();
        CVLM_MainFrame* frame = vlmtest::MaximisedFrame();
        if (auto* options = FindNamed<wxNotebook>("ID_NOTEBOOK_OPTIONS_CATEGORICAL", frame))
            options->SetSelection(0);
        vlmtest::WaitForLayout();
        add = FindNamed<wxButton>("ID_BTN_ADD_INPUT", frame);
    }
    ~UnitsCase()
    {
        vlmtest::CloseAllDocuments(*App().GetDocManager());
        vlm::set_Session(m_Session);
    }
    int Added() const
    {
        auto batch = doc->GetModel()->get_InputBatch();
        return batch->get_IdxEnd() - batch->get_IdxBegin();
    }
    CVLM_DocCategorical* doc = nullptr;
    wxButton* add = nullptr;

private:
    std::shared_ptr<vlm::ISession> m_Session;
};

void PickFile(Dialog& layer)
{
    ChooseRow(layer, RowOf(layer, kGeoTIFF));
    Click(wxDynamicCast(layer.FindWindow(Dialog::ID_BTN_SELECT_DATASET), wxButton));
}

// A map in degrees whose band declares no no-data value is not refused where
// it is picked: its no-data field opens, and OK refuses it with what is typed
// there and in the background field, as the console refuses the batch line
// holding the same values: first what the value would be refused for in
// metres, else the units, with advice that keeps the value typed, each under
// a caption that names what it is for. A value that is no number is refused
// first, the file kept. Nothing is added.
TEST(GuiUnits, TheNoDataValueTypedForAMapInDegreesIsTheOneItsRefusalCarries)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* nodata;
        const char* background;
        std::vector<std::wstring> said;
        const wchar_t* caption;
        bool file_kept;
    };
    const Case cases[] = {
        {"255",
         "999",
         {L"-srcnodata 255 -dstnodata 255", L"give 255 as the layer's no-data value"},
         L"Map not in metres",
         false},
        {"7", "7", {L"Background value and NO_DATA cannot share the same value (+/-7)"}, L"Wrong background value", false},
        {"-2",
         "999",
         {L"The no-data value -2 of the layer", L"the 40 cells of class 2, inside the landscape"},
         L"Wrong no-data value",
         false},
        {"25x", "999", {L"The no-data value holds \"25x\", which is not a whole number"}, L"Wrong no-data value", true},
    };
    vlmtest::TempDir dir;
    const fs::path map = dir / "degrees_byte.tif";
    WriteMapInDegrees(map, std::nullopt);
    App();
    auto ui = std::make_shared<CaptionUI>();
    ui->file = map.wstring();
    UnitsCase program(ui);
    ASSERT_NE(program.add, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nodata);
        ui->messages.clear();
        ui->captions.clear();
        bool field_open = false, ok_open = false, still_open = false;
        std::vector<std::wstring> at_pick;
        wxString name_after;
        {
            vlmtest::LayerDialogScript script([&](Dialog& layer) {
                PickFile(layer);
                at_pick = ui->messages;
                field_open = layer.m_NoDataValue->IsEnabled();
                ok_open = layer.m_OKButton->IsEnabled();
                layer.m_NoDataValue->SetValue(c.nodata);
                layer.m_BackgroundValue->SetValue(c.background);
                Click(layer.m_OKButton);
                still_open = layer.IsModal();
                name_after = layer.m_DatasetName->GetValue();
            });
            Click(program.add);
            vlmtest::PumpEvents(0);
        }
        EXPECT_TRUE(at_pick.empty()) << vlm::ToUtf8(at_pick.front());
        EXPECT_TRUE(field_open);
        EXPECT_TRUE(ok_open);
        EXPECT_TRUE(still_open);
        EXPECT_EQ(program.Added(), 0);
        EXPECT_EQ(name_after.Contains("degrees_byte.tif"), c.file_kept) << name_after;
        ASSERT_EQ(ui->messages.size(), 1u);
        for (const std::wstring& words : c.said)
            EXPECT_NE(ui->messages[0].find(words), std::wstring::npos)
                << vlm::ToUtf8(words) << "\n" << vlm::ToUtf8(ui->messages[0]);
        EXPECT_EQ(ui->captions[0], c.caption);
    }
}

// A map in degrees whose band declares 999 or -999 is not refused where it is
// picked for the background 999 the dialog starts with, which the user has not
// given yet: OK asks of the background as typed then, as the console asks of
// the batch line holding it. Changed to 0, the map is refused for its units,
// with advice that keeps the band's value; kept at 999, for the background,
// under a caption that says so.
TEST(GuiUnits, TheBackgroundOfAMapInDegreesIsAskedOfAtOKAsTyped)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        double declared;
        const char* background;
        const wchar_t* said;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {999.0, "0", L"-srcnodata 999 -dstnodata 999", L"Map not in metres"},
        {-999.0, "0", L"-srcnodata -999 -dstnodata -999", L"Map not in metres"},
        {999.0, "999", L"Background value and NO_DATA cannot share the same value (+/-999)", L"Wrong background value"},
        {-999.0, "999", L"Background value and NO_DATA cannot share the same value (+/-999)",
         L"Wrong background value"},
    };
    vlmtest::TempDir dir;
    App();
    auto ui = std::make_shared<CaptionUI>();
    UnitsCase program(ui);
    ASSERT_NE(program.add, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.declared) + " background " + c.background);
        const fs::path map = dir / (c.declared > 0 ? "degrees_999.tif" : "degrees_minus_999.tif");
        WriteMapInDegrees(map, c.declared, GDT_Int16);
        ui->file = map.wstring();
        ui->messages.clear();
        ui->captions.clear();
        bool ok_open = false, still_open = false;
        std::vector<std::wstring> at_pick;
        wxString background_at_pick;
        {
            vlmtest::LayerDialogScript script([&](Dialog& layer) {
                PickFile(layer);
                at_pick = ui->messages;
                background_at_pick = layer.m_BackgroundValue->GetValue();
                ok_open = layer.m_OKButton->IsEnabled();
                layer.m_BackgroundValue->SetValue(c.background);
                Click(layer.m_OKButton);
                still_open = layer.IsModal();
            });
            Click(program.add);
            vlmtest::PumpEvents(0);
        }
        EXPECT_TRUE(at_pick.empty()) << vlm::ToUtf8(at_pick.front());
        EXPECT_EQ(background_at_pick, "999");
        EXPECT_TRUE(ok_open);
        EXPECT_TRUE(still_open);
        EXPECT_EQ(program.Added(), 0);
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_NE(ui->messages[0].find(c.said), std::wstring::npos) << vlm::ToUtf8(ui->messages[0]);
        EXPECT_EQ(ui->captions[0], c.caption);
    }
}

// A map in degrees whose band declares its no-data value is refused at the
// pick in the run's words for what the same cells in metres meet, under a
// caption that says it: cells that cannot be read, or no cell but no-data.
TEST(GuiUnits, AMapInDegreesThatCannotRunIsRefusedAtThePickForWhatItIs)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        const char* name;
        int ring;  // 6: every cell is the ring's 255, the band's no-data
        bool cut;  // the file cut short, its last rows gone
        const wchar_t* said;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {"cut", 1, true, L"Cannot read row ", L"Map cannot be read"},
        {"void", 6, false, L"This dataset does not contain a landscape", L"Map holds no landscape"},
    };
    vlmtest::TempDir dir;
    App();
    auto ui = std::make_shared<CaptionUI>();
    UnitsCase program(ui);
    ASSERT_NE(program.add, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path map = dir / (std::string(c.name) + ".tif");
        WriteRingMap(map, 255.0, 14, 12, c.ring, 255, kDegrees, GDT_Byte);
        if (c.cut)
            fs::resize_file(map, fs::file_size(map) - 100);
        ui->file = map.wstring();
        ui->messages.clear();
        ui->captions.clear();
        {
            vlmtest::LayerDialogScript script([&](Dialog& layer) {
                PickFile(layer);
                Click(layer.m_CancelButton);
            });
            Click(program.add);
            vlmtest::PumpEvents(0);
        }
        EXPECT_EQ(program.Added(), 0);
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].rfind(c.said, 0), 0u) << vlm::ToUtf8(ui->messages[0]);
        EXPECT_EQ(ui->captions[0], c.caption);
    }
}

// Where the band declares its no-data value the map is refused as it is
// picked, after a read the dialog says it makes: what the display shows at
// the words of that window when the read begins is what it shows of them
// once drawn at rest, not what stood there before, nor a blank.
TEST(GuiUnits, TheReadingWindowShowsItsWordsBeforeTheReadBegins)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    const fs::path map = dir / "degrees_declared.tif";
    WriteMapInDegrees(map, 255.0);
    App();
    auto ui = std::make_shared<vlmtest::PickingUI>();
    ui->file = map.wstring();
    UnitsCase program(ui);
    ASSERT_NE(program.add, nullptr);

    wxImage during_read, at_rest;
    g_AtOpening = [&during_read]() {
        if (during_read.IsOk())
            return;
        if (wxStaticText* words = ReadingWords())
        {
            during_read = Shown(words->GetScreenRect());
            if (!during_read.IsOk())
                during_read.Create(1, 1);
            KeepShot(Shown(wxDisplay().GetGeometry()), "units_reading_during_read_" + vlmtest::TestScreen());
        }
    };
    {
        vlmtest::LayerDialogScript script([&](Dialog& layer) {
            PickFile(layer);
            g_AtOpening = nullptr;
            const vlm::CBusyReading reading(&layer, Dialog::kReadingTheMap);
            vlmtest::WaitForLayout();
            if (wxStaticText* words = ReadingWords())
                at_rest = Shown(words->GetScreenRect());
            vlmtest::Screenshot("units_reading_at_rest_" + vlmtest::TestScreen());
        });
        Click(program.add);
        vlmtest::PumpEvents(0);
    }
    g_AtOpening = nullptr;
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_NE(ui->messages[0].find(L"-srcnodata 255"), std::wstring::npos) << vlm::ToUtf8(ui->messages[0]);
    EXPECT_EQ(program.Added(), 0);
    ASSERT_TRUE(during_read.IsOk()) << "no map was opened while the words were shown";
    ASSERT_TRUE(at_rest.IsOk());
    EXPECT_TRUE(HoldsMarks(at_rest));
    EXPECT_EQ(DifferingPixels(during_read, at_rest), 0)
        << during_read.GetWidth() << "x" << during_read.GetHeight() << " read, " << at_rest.GetWidth() << "x"
        << at_rest.GetHeight() << " at rest";
}

// The user dialogue of the program itself for messages: a real box, which
// the user answers; the test keeps each message and the box's answer.
class BoxUI : public vlmtest::PickingUI
{
public:
    void ShowMessage(const std::wstring& text, const std::wstring& caption, int32_t style) override
    {
        messages.push_back(text);
        answers.push_back(vlm::ShowMessageBox(text, caption, style));
    }
    std::vector<int> answers;
};

// Whether the toolkit's own box is on the screen: the display has mapped
// it (the box is the toolkit's native dialog, which the program's window
// list does not follow).
bool BoxOnScreen(wxDialog* box)
{
    using WindowOf = void* (*)(void*);
    using Viewable = int (*)(void*);
    static const auto window_of = reinterpret_cast<WindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto viewable = reinterpret_cast<Viewable>(dlsym(RTLD_DEFAULT, "gdk_window_is_viewable"));
    if (!box || !window_of || !viewable)
        return false;
    void* window = window_of(box->GetHandle());
    return window && viewable(window);
}

// Answers a box still open after the time given (a failing test must not
// hang), remembering that it had to.
class BoxGuard : public wxTimer
{
public:
    BoxGuard(wxDialog* box, int ms) : m_Box(box) { StartOnce(ms); }
    void Notify() override
    {
        if (!m_Box)
            return;
        using Respond = void (*)(void*, int);
        if (auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response")))
        {
            forced = true;
            respond(m_Box->GetHandle(), -6);  // GTK_RESPONSE_CANCEL
        }
    }
    bool forced = false;

private:
    wxWeakRef<wxDialog> m_Box;
};

// Escape pressed while the dialog reads the map, before it refuses it at OK:
// the refusal's box comes up and stays until the user answers it once it is
// on the screen (here the test, with its OK), and the dialog stays open.
TEST(GuiUnits, AKeyPressedDuringTheReadDoesNotAnswerTheRefusal)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    const fs::path map = dir / "degrees_byte.tif";
    WriteMapInDegrees(map, std::nullopt);
    App();
    auto ui = std::make_shared<BoxUI>();
    ui->file = map.wstring();
    UnitsCase program(ui);
    ASSERT_NE(program.add, nullptr);

    using Respond = void (*)(void*, int);
    const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    ASSERT_NE(respond, nullptr);
    bool pressed = false, answered_by_test = false, dialog_open = false;
    std::unique_ptr<BoxGuard> guard;
    vlmtest::ModalAnswerer answer([&](wxDialog* dialog) -> int {
        if (auto* layer = dynamic_cast<Dialog*>(dialog))
        {
            layer->CallAfter([&, layer]() {
                vlmtest::WaitForLayout(layer);
                PickFile(*layer);
                layer->m_NoDataValue->SetValue("255");
                g_AtOpening = [&pressed]() {
                    if (!pressed && ReadingWords())
                    {
                        pressed = true;
                        PressEscape();
                    }
                };
                Click(layer->m_OKButton);
                g_AtOpening = nullptr;
                dialog_open = layer->IsModal();
                if (layer->IsModal())
                    layer->EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        }
        if (!dynamic_cast<wxMessageDialogBase*>(dialog))
            return wxID_OK;
        // The box on the screen and everything queued for the program
        // handled; then, in a later turn of the box's own loop, the answer.
        guard = std::make_unique<BoxGuard>(dialog, 15000);
        wxWeakRef<wxDialog> box(dialog);
        dialog->CallAfter([&, box]() {
            EXPECT_TRUE(vlmtest::PumpUntil([box]() { return !box || BoxOnScreen(box); }, 10000));
            vlmtest::WaitForLayout();
            vlmtest::Screenshot("units_refusal_box_" + vlmtest::TestScreen());
            if (box)
                box->CallAfter([&, box]() {
                    answered_by_test = true;
                    if (box)
                        respond(box->GetHandle(), -5);  // GTK_RESPONSE_OK
                });
        });
        return wxID_NONE;
    });
    Click(program.add);
    vlmtest::PumpEvents(0);
    g_AtOpening = nullptr;

    EXPECT_TRUE(pressed);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_NE(ui->messages[0].find(L"-srcnodata 255 -dstnodata 255"), std::wstring::npos)
        << vlm::ToUtf8(ui->messages[0]);
    ASSERT_EQ(ui->answers.size(), 1u);
    EXPECT_EQ(ui->answers[0], wxOK);
    EXPECT_TRUE(answered_by_test);
    EXPECT_FALSE(guard && guard->forced);
    EXPECT_TRUE(dialog_open);
    EXPECT_EQ(program.Added(), 0);
}

}  // namespace

namespace {

// "Edit layer info..." on a layer of a map in degrees that a model saved by an
// earlier release holds: its cells, in degrees, read as too small for the size
// fields, yet OK opens, and refuses the map as the pick of the same file does,
// in the console's words, with the no-data value the band declares or else the
// one typed. The layer in the model stays as it was.
TEST(GuiUnits, ALayerInDegreesKeptInAModelIsRefusedAtOKWhenEdited)
{
    REQUIRE_TEST_SCREEN();
    struct Case
    {
        std::optional<double> declared;
        const char* typed;  // nullptr: the field is the band's, closed
        const wchar_t* said;
    };
    const Case cases[] = {
        {std::nullopt, "255", L"-srcnodata 255 -dstnodata 255"},
        {std::nullopt, "-2", L"the 40 cells of class 2, inside the landscape"},
        {255.0, nullptr, L"-srcnodata 255 -dstnodata 255"},
    };
    vlmtest::TempDir dir;
    App();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed ? c.typed : "declared");
        const fs::path map = dir / (c.declared ? "kept_declared.tif" : "kept_none.tif");
        WriteMapInDegrees(map, c.declared);
        auto ui = std::make_shared<vlmtest::PickingUI>();
        UnitsCase program(ui);
        CVLM_MainFrame* frame = vlmtest::MaximisedFrame();
        auto* edit = FindNamed<wxButton>("ID_BTN_EDIT_INPUT", frame);
        auto* list = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
        ASSERT_TRUE(edit && list);
        const std::wstring line = map.wstring() + L", x, 999, x, x, 1, 0, IDF_GeoTIFF";
        auto record = vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
        ASSERT_TRUE(record);
        const int32_t kept_nodata = record->get_NoDataValue();
        program.doc->GetModel()->get_InputBatch()->Add(record);
        program.doc->UpdateAllViews();
        vlmtest::PumpEvents(0);
        list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        vlmtest::PumpEvents(0);

        bool field_open = false, ok_open = false, still_open = false;
        {
            vlmtest::LayerDialogScript script([&](Dialog& layer) {
                field_open = layer.m_NoDataValue->IsEnabled();
                if (c.typed)
                    layer.m_NoDataValue->SetValue(c.typed);
                ok_open = layer.m_OKButton->IsEnabled();
                if (ok_open)
                    Click(layer.m_OKButton);
                still_open = layer.IsModal();
            });
            Click(edit);
            vlmtest::PumpEvents(0);
        }
        EXPECT_EQ(field_open, c.typed != nullptr);
        EXPECT_TRUE(ok_open);
        EXPECT_TRUE(still_open);
        EXPECT_EQ(ui->messages.size(), 1u);
        if (!ui->messages.empty())
        {
            EXPECT_NE(ui->messages[0].find(c.said), std::wstring::npos) << vlm::ToUtf8(ui->messages[0]);
        }
        auto batch = program.doc->GetModel()->get_InputBatch();
        ASSERT_EQ(program.Added(), 1);
        EXPECT_EQ(batch->get_Layer(batch->get_IdxBegin())->get_NameExternal(), map.wstring());
        EXPECT_EQ(batch->get_Layer(batch->get_IdxBegin())->get_NoDataValue(), kept_nodata);
    }
}

}  // namespace

namespace {

// A band that declares 7 itself beside a layer's value of -7 (12 x 12 Byte
// cells: a ring two cells wide of 7, the band's no-data cells, around classes
// 1-3), on both routes of the layer dialog: Add, whose no-data field is the
// band's, closed; and "Edit layer info..." on a model's layer row holding -7.
// The cells of 7 are the band's no-data cells, never a class the value -7
// would lose: in metres OK takes the layer with the band's value, as a batch
// line with -7 in field 7 takes it; not in metres, the map is refused for its
// units only (at the pick on Add, at OK on Edit), with advice that keeps the
// cells of 7 outside, and the model's row stays as it was.
TEST(GuiUnits, ALayerValueOfMinusNBesideABandDeclaringNLosesNoClassInTheDialog)
{
    REQUIRE_TEST_SCREEN();
    vlmtest::TempDir dir;
    App();
    for (const bool edit_row : {false, true})
        for (const Units* units : {&kMetres, &kDegrees, &kUSFeet})
        {
            const bool metres = units == &kMetres;
            SCOPED_TRACE(std::string(edit_row ? "edit, " : "add, ") + units->name);
            const fs::path map = dir / (std::string("ring_of_7_") + std::to_string(units->epsg) + ".tif");
            WriteRingMap(map, 7.0, 12, 12, 2, 7, *units, GDT_Byte);
            auto ui = std::make_shared<CaptionUI>();
            ui->file = map.wstring();
            UnitsCase program(ui);
            CVLM_MainFrame* frame = vlmtest::MaximisedFrame();
            auto* edit = FindNamed<wxButton>("ID_BTN_EDIT_INPUT", frame);
            auto* list = FindNamed<wxListCtrl>("ID_LIST_INPUTS", frame);
            ASSERT_TRUE(edit && list && program.add);
            if (edit_row)
            {
                const std::wstring line = map.wstring() + L", x, 999, x, x, 1, -7, IDF_GeoTIFF";
                auto record =
                    vlm::get_Session()->get_BatchLiner()->LayerInfoFromBatchLine(vlm::CBatchEntry(line, false));
                ASSERT_TRUE(record);
                // The row as a model file may hold it.
                record->set_NoDataValue(-7);
                program.doc->GetModel()->get_InputBatch()->Add(record);
                program.doc->UpdateAllViews();
                vlmtest::PumpEvents(0);
                list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                vlmtest::PumpEvents(0);
            }

            bool field_open = true, ok_open = false, still_open = false;
            wxString shown_nodata;
            {
                vlmtest::LayerDialogScript script([&](Dialog& layer) {
                    if (!edit_row)
                        PickFile(layer);
                    field_open = layer.m_NoDataValue->IsEnabled();
                    shown_nodata = layer.m_NoDataValue->GetValue();
                    ok_open = layer.m_OKButton->IsEnabled();
                    if (ok_open)
                        Click(layer.m_OKButton);
                    still_open = layer.IsModal();
                });
                Click(edit_row ? edit : program.add);
                vlmtest::PumpEvents(0);
            }
            // The band's value, in a field the user cannot change, wherever
            // the file stays in the dialog.
            if (metres || edit_row)
            {
                EXPECT_FALSE(field_open);
                EXPECT_EQ(shown_nodata, "7");
            }
            for (const std::wstring& message : ui->messages)
                EXPECT_EQ(message.find(L"would be read as no-data"), std::wstring::npos) << vlm::ToUtf8(message);
            auto batch = program.doc->GetModel()->get_InputBatch();
            if (metres)
            {
                EXPECT_TRUE(ok_open);
                EXPECT_FALSE(still_open);
                EXPECT_TRUE(ui->messages.empty()) << vlm::ToUtf8(ui->messages.front());
                ASSERT_EQ(program.Added(), 1);
                EXPECT_EQ(batch->get_Layer(batch->get_IdxBegin())->get_NoDataValue(), 7);
                continue;
            }
            // Refused at the pick, the file leaves the entry and OK closes.
            EXPECT_EQ(ok_open, edit_row);
            EXPECT_TRUE(still_open);
            ASSERT_EQ(ui->messages.size(), 1u);
            EXPECT_NE(ui->messages[0].find(L"-srcnodata 7 -dstnodata 7"), std::wstring::npos)
                << vlm::ToUtf8(ui->messages[0]);
            EXPECT_EQ(ui->captions[0], L"Map not in metres");
            ASSERT_EQ(program.Added(), edit_row ? 1 : 0);
            if (edit_row) {
                EXPECT_EQ(batch->get_Layer(batch->get_IdxBegin())->get_NoDataValue(), -7);
            }
        }
}

}  // namespace
