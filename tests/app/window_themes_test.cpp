// The main window under other styles, fonts and palettes than the default, and under the
// qt6ct theme: every caption shows whole, the notices stay readable in their colour, and
// the menus and boxes speak in the window's font.
#include "hue.h"
#include "window_fixture.h"

#include "gui/caption_fit.h"
#include "gui/page_control.h"
#include "gui/qt_message_boxes.h"
#include "gui/readable_text.h"

#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <map>

namespace nimbrel::test {
namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const std::vector<std::string_view> kRedNotices = {control::delete_notice_first, control::delete_notice_second,
                                                   control::add_notice_first,    control::add_notice_second,
                                                   control::number_notice_first, control::number_notice_second};
const std::vector<std::string_view> kGreenNotices = {control::exchange_notice_first, control::exchange_notice_second};

// A dark palette as dark desktop themes give it: light text on a mid-dark grey, on which
// the notices' own red and green reach only 1.9:1 and 1.5:1.
QPalette dark_grey_palette()
{
    QPalette palette;
    const QColor window(83, 83, 83);
    const QColor text(238, 238, 238);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Base, QColor(58, 58, 58));
    palette.setColor(QPalette::AlternateBase, QColor(69, 69, 69));
    palette.setColor(QPalette::Light, QColor(122, 122, 122));
    palette.setColor(QPalette::Midlight, QColor(102, 102, 102));
    palette.setColor(QPalette::Mid, QColor(61, 61, 61));
    palette.setColor(QPalette::Dark, QColor(42, 42, 42));
    palette.setColor(QPalette::Shadow, QColor(20, 20, 20));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::BrightText, Qt::white);
    return palette;
}

// A style that pads its tabs far more than Fusion, as some desktop themes do.
class RoomyTabs : public QProxyStyle {
public:
    RoomyTabs() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 48;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QColor most_frequent(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

bool magenta_ink(const QColor& pixel) { return pixel.red() - pixel.green() > 60 && pixel.blue() - pixel.green() > 60; }

// The width of the columns in `area` that hold magenta ink.
int ink_width(const QImage& image, const QRect& area)
{
    const QRect inside = area & image.rect();
    int first = -1;
    int last = -1;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (magenta_ink(image.pixelColor(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The caption of tab `index` as the tab bar draws it in magenta, and as it shows with
// room to spare: the widths of their ink.
std::pair<int, int> drawn_and_whole_caption(QTabBar* tabs, int index)
{
    QPalette magenta = tabs->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::BrightText, QPalette::Text})
        magenta.setColor(role, QColor(255, 0, 255));
    tabs->setPalette(magenta);
    const QImage drawn = tabs->grab().toImage();
    tabs->setPalette(QPalette());

    const QFontMetrics metrics(tabs->font());
    QImage whole(metrics.horizontalAdvance(tabs->tabText(index)) + 40, metrics.height() + 10, QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    painter.setFont(tabs->font());
    painter.setPen(QColor(255, 0, 255));
    painter.drawText(20, 5 + metrics.ascent(), tabs->tabText(index));
    painter.end();
    return {ink_width(drawn, tabs->tabRect(index)), ink_width(whole, whole.rect())};
}

std::vector<QLabel*> window_labels(MainWindow& w)
{
    const QList<QLabel*> found = w.centralWidget()->findChildren<QLabel*>();
    std::vector<QLabel*> labels;
    for (QLabel* label : found)
        if (!label->isHidden() || label->parentWidget() != w.centralWidget())
            labels.push_back(label);
    return labels;
}

// Every caption whole: by the window's own measure, and tab by tab as drawn.
void expect_captions_whole(MainWindow& w, const std::string& look)
{
    EXPECT_TRUE(captions_fit(w.centralWidget(), w.pages(), window_labels(w))) << look;
    QTabBar* tabs = w.pages()->tabBar();
    // The current tab's caption may sit elsewhere. A style sheet's rule for it (qt6ct's
    // fusion-fixes has one) chooses its colour, which the palette cannot make magenta.
    const bool sheet = !qApp->styleSheet().isEmpty();
    const int was_current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        for (const bool current : {false, true}) {
            if (current && sheet)
                continue;
            tabs->setCurrentIndex(current ? i : (i + 1) % tabs->count());
            QApplication::processEvents();
            const auto [drawn, whole] = drawn_and_whole_caption(tabs, i);
            EXPECT_GE(drawn, whole - 1) << look << ": " << tabs->tabText(i).toStdString() << (current ? " current" : "");
            EXPECT_GT(whole, 20) << look << ": " << tabs->tabText(i).toStdString();
        }
        const QRect caption = w.pages()->page_tabs()->caption_rect(i).translated(tabs->pos());
        EXPECT_GE(caption.left(), 0) << look << ": " << tabs->tabText(i).toStdString();
        EXPECT_LE(caption.right(), w.pages()->width() - 1) << look << ": " << tabs->tabText(i).toStdString();
        EXPECT_LE(tabs->tabRect(i).translated(tabs->pos()).right(), w.pages()->width() - 1) << look;
    }
    tabs->setCurrentIndex(was_current);
}

// The tabs decide no page's font: a pixel more and the pages' own captions no longer fit.
// Leaves the window at another font: the last check on a window.
void expect_pages_at_their_largest_font(MainWindow& w, const std::string& look)
{
    const std::vector<QLabel*> labels = window_labels(w);
    QTabBar* tabs = w.pages()->tabBar();
    const QFont chosen = w.font();
    EXPECT_LE(tabs->font().pixelSize(), chosen.pixelSize()) << look;
    if (chosen.pixelSize() > 0 && chosen.pixelSize() < 12) {
        QFont larger = chosen;
        larger.setPixelSize(chosen.pixelSize() + 1);
        w.setFont(larger);
        for (QLabel* label : labels)
            label->adjustSize();
        EXPECT_FALSE(captions_fit(w.centralWidget(), w.pages(), labels, false))
            << look << ": the pages fit at " << larger.pixelSize() << " px";
    }
}

// Each notice against what the window shows behind it: readable, in its own hue.
void expect_notices_readable(MainWindow& w, const std::string& look)
{
    for (int page = 0; page < w.pages()->count(); ++page) {
        w.pages()->setCurrentIndex(page);
        QApplication::processEvents();
        const QImage shown = w.grab().toImage();
        for (const auto& [names, hue] : {std::pair{kRedNotices, kRed}, std::pair{kGreenNotices, kGreen}}) {
            for (std::string_view name : names) {
                auto* label = w.control_as<QLabel>(name);
                if (label->parentWidget() != w.pages()->widget(page))
                    continue;
                const QColor ink = label->palette().color(QPalette::WindowText);
                const QColor behind = most_frequent(shown, QRect(label->mapTo(&w, QPoint(0, 0)), label->size()));
                EXPECT_GE(contrast_ratio(ink, behind), 3.0)
                    << look << ": " << name << " " << ink.name().toStdString() << " on " << behind.name().toStdString();
                EXPECT_LE(hue_distance(ink, hue), 2) << look << ": " << name << " " << ink.name().toStdString();
            }
        }
    }
}

// On a light palette the notices show exactly their own red and green, page by page.
void expect_notices_in_their_own_colours(MainWindow& w, const std::string& look)
{
    for (int page = 0; page < w.pages()->count(); ++page) {
        w.pages()->setCurrentIndex(page);
        QApplication::processEvents();
        for (const auto& [names, colour] : {std::pair{kRedNotices, kRed}, std::pair{kGreenNotices, kGreen}})
            for (std::string_view name : names)
                if (w.control_as<QLabel>(name)->isVisible()) {
                    EXPECT_EQ(w.control_as<QLabel>(name)->palette().color(QPalette::WindowText), colour)
                        << look << ": " << name;
                }
    }
}

void expect_menus_in_the_window_font(MainWindow& w, const std::string& look)
{
    EXPECT_EQ(w.menuBar()->font(), w.font()) << look;
    for (QMenu* menu : w.menuBar()->findChildren<QMenu*>())
        EXPECT_EQ(menu->font(), w.font()) << look << ": " << menu->title().toStdString();
}

// The application's style, font and palette as the test found them, given back at its end.
class LookTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        style_ = QApplication::style()->name();
        font_ = QApplication::font();
        palette_ = QApplication::palette();
    }
    void TearDown() override
    {
        program.reset();
        QApplication::setStyle(style_);
        QApplication::setFont(font_);
        QApplication::setPalette(palette_);
        WindowTest::TearDown();
    }

    QString style_;
    QFont font_;
    QPalette palette_;
};

struct LookCase {
    const char* style;  // null: RoomyTabs
    int points;
};

TEST_F(LookTest, EveryCaptionShowsWholeUnderEachStyleAndALargerFont)
{
    const std::vector<LookCase> cases = {
        {"Fusion", 9}, {"Fusion", 12}, {"Fusion", 16}, {"Fusion", 24},
        {"Windows", 12}, {"Windows", 16}, {"Windows", 24},
        {nullptr, 12}, {nullptr, 20},
    };
    for (const LookCase& c : cases) {
        const std::string look = std::string(c.style ? c.style : "wide tab padding") + " " + std::to_string(c.points) + " pt";
        QApplication::setStyle(c.style ? QStyleFactory::create(c.style) : new RoomyTabs);
        QApplication::setFont(QFont("DejaVu Sans", c.points));
        MainWindow& w = start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << look;
        EXPECT_EQ(w.centralWidget()->size(), QSize(736, 522)) << look;
        expect_captions_whole(w, look);
        expect_menus_in_the_window_font(w, look);
        expect_pages_at_their_largest_font(w, look);
    }
}

struct PaletteCase {
    const char* style;
    bool light_keeps_colours;  // the style's own light palette lets red and green reach 3:1
};

TEST_F(LookTest, NoticesKeepTheirColoursOnALightPaletteAndStayReadableInTheirHueOnADarkOne)
{
    const std::vector<PaletteCase> cases = {
        {"Fusion", true},
        // The classic grey of the Windows style (#d4d0c8) gives pure red only 2.6:1.
        {"Windows", false},
    };
    for (const PaletteCase& c : cases) {
        const std::string style = c.style;
        QApplication::setStyle(QStyleFactory::create(c.style));
        QApplication::setPalette(QApplication::style()->standardPalette());
        MainWindow& w = start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << style;
        if (c.light_keeps_colours)
            expect_notices_in_their_own_colours(w, style + " light");
        expect_notices_readable(w, style + " light");

        // Dark or light again while the window is open, and dark from the start.
        QApplication::setPalette(dark_grey_palette());
        expect_notices_readable(w, style + " turned dark");
        EXPECT_NE(w.control_as<QLabel>(control::exchange_notice_first)->palette().color(QPalette::WindowText), kGreen)
            << style;
        QApplication::setPalette(QApplication::style()->standardPalette());
        if (c.light_keeps_colours)
            expect_notices_in_their_own_colours(w, style + " turned light");
        expect_notices_readable(w, style + " turned light");

        QApplication::setPalette(dark_grey_palette());
        MainWindow& dark = start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dark)) << style;
        expect_notices_readable(dark, style + " dark");
    }
}

TEST_F(LookTest, MessageBoxesShowTheFontOfTheirWindow)
{
    QApplication::setFont(QFont("DejaVu Sans", 16));
    MainWindow& w = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_NE(w.font(), QApplication::font());
    QtMessageBoxes real_boxes(&w);
    QFont shown;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answer.stop();
            shown = box->font();
            box->done(0);
        }
    });
    answer.start();
    real_boxes.ask("Title", "Text", Buttons::Ok);
    EXPECT_EQ(shown, w.font());
}

// Run in a process of its own under the qt6ct theme by the test below; in any other run it
// checks the window under the process's own theme.
TEST_F(LookTest, UnderThisProcessThemeCaptionsShowWholeNoticesAreReadableAndMenusUseTheWindowFont)
{
    MainWindow& w = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(20);  // a theme applies its fonts and style sheets once the event loop runs
    // What the qt6ct test below expects the theme to have set.
    if (const char* style = std::getenv("NIMBREL_TEST_EXPECT_STYLE")) {
        ASSERT_EQ(QApplication::style()->name(), style);
    }
    if (const char* points = std::getenv("NIMBREL_TEST_EXPECT_POINTS")) {
        ASSERT_EQ(QApplication::font().pointSize(), std::atoi(points));
    }
    if (const char* sheet = std::getenv("NIMBREL_TEST_EXPECT_STYLE_SHEET")) {
        ASSERT_TRUE(qApp->styleSheet().contains(sheet)) << qApp->styleSheet().toStdString();
    }
    expect_captions_whole(w, "theme");
    expect_notices_readable(w, "theme");
    expect_menus_in_the_window_font(w, "theme");
}

struct Qt6ctCase {
    const char* name;
    int points;
    bool dark;
    const char* style_sheet;  // one of those qt6ct offers, or empty
    const char* style_sheet_rule;  // a rule of it
};

TEST(Qt6ct, WindowUnderTheQt6ctThemeWithALargerFontInLightAndDarkColours)
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platformthemes/libqt6ct.so";
    if (!QFile::exists(plugin))
        GTEST_SKIP() << "qt6ct is not installed (Debian package qt6ct, " << plugin.toStdString()
                     << "): the window under the qt6ct theme is not tested";
    const std::vector<Qt6ctCase> cases = {
        {"light", 12, false, "", ""},
        {"light-large", 16, false, "", ""},
        {"dark", 14, true, "/usr/share/qt6ct/qss/fusion-fixes.qss", "QTabBar::tab:selected"},
    };
    TestDir dir;
    for (const Qt6ctCase& c : cases) {
        const std::string config = dir.make_dir(c.name);
        dir.make_dir(std::string(c.name) + "/qt6ct");
        std::string scheme;
        if (c.dark) {
            // The dark grey of the test above, in qt6ct's order of the palette's roles.
            const char* colours = "#ffeeeeee, #ff535353, #ff7a7a7a, #ff666666, #ff2a2a2a, #ff3d3d3d, #ffeeeeee, "
                                  "#ffffffff, #ffeeeeee, #ff3a3a3a, #ff535353, #ff141414, #ff2a82da, #ffffffff, "
                                  "#ff5eb4ff, #ffb48cff, #ff454545, #ff000000, #ff303030, #ffeeeeee, #80eeeeee";
            scheme = config + "/grey.conf";
            write_file(scheme, std::string("[ColorScheme]\nactive_colors=") + colours + "\ndisabled_colors=" + colours +
                                   "\ninactive_colors=" + colours + "\n");
        }
        const std::string font = "\"DejaVu Sans," + std::to_string(c.points) + ",-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"";
        write_file(config + "/qt6ct/qt6ct.conf",
                   "[Appearance]\ncustom_palette=" + std::string(c.dark ? "true" : "false") +
                       "\ncolor_scheme_path=" + scheme + "\nstyle=Fusion\nstandard_dialogs=default\n\n[Fonts]\nfixed=" +
                       font + "\ngeneral=" + font + "\n\n[Interface]\nstylesheets=" +
                       (*c.style_sheet ? c.style_sheet : "@Invalid()") + "\n");

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_QPA_PLATFORMTHEME", "qt6ct");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
        environment.insert("NIMBREL_TEST_EXPECT_POINTS", QString::number(c.points));
        // A style sheet puts a style of its own in front of qt6ct's.
        if (*c.style_sheet)
            environment.insert("NIMBREL_TEST_EXPECT_STYLE_SHEET", c.style_sheet_rule);
        else
            environment.insert("NIMBREL_TEST_EXPECT_STYLE", "qt6ct-style");
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_filter=LookTest.UnderThisProcessThemeCaptionsShowWholeNoticesAreReadableAndMenusUseTheWindowFont"});
        const bool finished = run.waitForFinished(40000);
        if (!finished) {
            run.kill();
            run.waitForFinished();
        }
        const std::string output = run.readAll().toStdString();
        EXPECT_TRUE(finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
            << c.name << "\n" << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << c.name << "\n" << output;
        EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << c.name << "\n" << output;
    }
}

} // namespace
} // namespace nimbrel::test
