// SPDX-License-Identifier: GPL-3.0-or-later
// The hover button's drawing, read back pixel by pixel from rendered images:
// frame, gradient shades, hover and focus borders, focus rectangle, pressed
// shift, embossed caption, and the hover state's life.
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include <memory>

#include "gui/widgets/xp_button.h"

namespace {

enum class Look { Plain, Hovered, Focused, FocusedHovered, Pressed, Default, Disabled };

// 75 x 23: a 50 x 14 template button at base units (6, 13).
constexpr int kWidth = 75;
constexpr int kHeight = 23;
// Inner height h = 23 - 4 = 19; row 19 = h has shade exactly 63.
constexpr int kInnerHeight = kHeight - 4;

QRgb Rgb(int r, int g, int b)
{
    return qRgb(r, g, b);
}

QString Hex(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

#define COMPARE_RGB(image, x, y, expected)                                                              \
    do {                                                                                               \
        QRgb actual_ = (image).pixel((x), (y)) & 0xFFFFFF;                                             \
        QRgb wanted_ = (expected) & 0xFFFFFF;                                                          \
        if (actual_ != wanted_)                                                                        \
            QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")                        \
                                 .arg(x).arg(y).arg(Hex(actual_), Hex(wanted_))));                    \
    } while (0)

int Gray(QRgb c)
{
    return qGray(c);
}

// The first column and first row holding a dark caption pixel.
QPoint FirstDark(const QImage& image, int threshold = 100)
{
    int firstX = -1;
    int firstY = -1;
    for (int x = 2; x < image.width() - 2 && firstX < 0; ++x)
        for (int y = 2; y < image.height() - 2; ++y)
            if (Gray(image.pixel(x, y)) < threshold) {
                firstX = x;
                break;
            }
    for (int y = 2; y < image.height() - 2 && firstY < 0; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (Gray(image.pixel(x, y)) < threshold) {
                firstY = y;
                break;
            }
    return QPoint(firstX, firstY);
}

}  // namespace

Q_DECLARE_METATYPE(Look)

class XPButtonTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameInEveryLook_data();
    void frameInEveryLook();
    void faceShades_data();
    void faceShades();
    void lastRowsKeepTheLastShade();
    void tallButtonStaysWithinTheShades();
    void flatButtonHasNoGradientAndDoesNotFail();
    void highlightPens_data();
    void highlightPens();
    void pressedShiftsTheCaption();
    void disabledCaptionIsEmbossed();
    void mnemonicIsUnderlinedAndCentredWithTheAmpersand();
    void hoverFollowsThePointer();
    void disabledButtonTakesNoHoverLook();
    void clicksLikeAPushButton();

private:
    CXPButton* Make(const QString& caption, QSize size = QSize(kWidth, kHeight));
    void SetLook(Look look);
    QImage Render() const;
    void Enter();
    void Leave();

    std::unique_ptr<QWidget> m_host;
    CXPButton* m_button = nullptr;
    CXPButton* m_other = nullptr;
};

void XPButtonTest::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(400, 300);
    m_button = nullptr;
}

void XPButtonTest::cleanup()
{
    m_host.reset();
}

CXPButton* XPButtonTest::Make(const QString& caption, QSize size)
{
    // A second button takes the focus when the one under test must not have it.
    m_other = new CXPButton(QStringLiteral("Other"), m_host.get());
    m_other->setGeometry(300, 250, kWidth, kHeight);
    m_button = new CXPButton(caption, m_host.get());
    m_button->setGeometry(QRect(QPoint(10, 10), size));
    m_host->show();
    if (!QTest::qWaitForWindowActive(m_host.get()))
        qWarning("host window not active");
    m_other->setFocus();
    return m_button;
}

void XPButtonTest::Enter()
{
    QPointF inside(5, 5);
    QEnterEvent enter(inside, inside, m_button->mapToGlobal(inside));
    QApplication::sendEvent(m_button, &enter);
}

void XPButtonTest::Leave()
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_button, &leave);
}

void XPButtonTest::SetLook(Look look)
{
    switch (look) {
    case Look::Plain:
        break;
    case Look::Hovered:
        Enter();
        break;
    case Look::Focused:
        m_button->setFocus();
        break;
    case Look::FocusedHovered:
        m_button->setFocus();
        Enter();
        break;
    case Look::Pressed:
        m_button->setDown(true);
        break;
    case Look::Default:
        m_button->setDefault(true);
        break;
    case Look::Disabled:
        m_button->setEnabled(false);
        break;
    }
    if (look == Look::Focused || look == Look::FocusedHovered)
        QVERIFY(m_button->hasFocus());
}

QImage XPButtonTest::Render() const
{
    return m_button->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void XPButtonTest::frameInEveryLook_data()
{
    QTest::addColumn<Look>("look");
    QTest::newRow("plain") << Look::Plain;
    QTest::newRow("hovered") << Look::Hovered;
    QTest::newRow("focused") << Look::Focused;
    QTest::newRow("pressed") << Look::Pressed;
    QTest::newRow("disabled") << Look::Disabled;
}

void XPButtonTest::frameInEveryLook()
{
    QFETCH(Look, look);
    Make(QStringLiteral("OK"));
    SetLook(look);
    QImage image = Render();
    const QRgb black = Rgb(0, 0, 0);
    const QRgb white = Rgb(255, 255, 255);
    for (int x : {1, kWidth / 2, kWidth - 2}) {
        COMPARE_RGB(image, x, 0, black);
        COMPARE_RGB(image, x, kHeight - 1, black);
    }
    for (int y : {1, kHeight / 2, kHeight - 2}) {
        COMPARE_RGB(image, 0, y, black);
        COMPARE_RGB(image, kWidth - 1, y, black);
    }
    // The 5 x 5 corner ellipses leave the corner pixels out.
    for (QPoint corner : {QPoint(0, 0), QPoint(kWidth - 1, 0), QPoint(0, kHeight - 1), QPoint(kWidth - 1, kHeight - 1)})
        QVERIFY2((image.pixel(corner) & 0xFFFFFF) != black, qPrintable(Hex(image.pixel(corner))));
    // Inside the frame, the ring the face does not cover stays white: column 1,
    // column W - 2, row 1. (Row 1 lies under no border.)
    COMPARE_RGB(image, kWidth / 2, 1, white);
    if (look != Look::Hovered && look != Look::Focused) {
        COMPARE_RGB(image, 1, kHeight / 2, white);
        COMPARE_RGB(image, kWidth - 2, kHeight / 2, white);
    }
}

void XPButtonTest::faceShades_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<uint>("row4");    // shade 63 * 4 / 19 = 13
    QTest::addColumn<uint>("row11");   // shade 36
    QTest::addColumn<uint>("row19");   // shade 63: the table's darkest tints
    QTest::newRow("plain") << Look::Plain << uint(Rgb(251, 251, 253)) << uint(Rgb(243, 243, 248))
                           << uint(Rgb(234, 234, 243));
    QTest::newRow("hovered") << Look::Hovered << uint(Rgb(252, 252, 253)) << uint(Rgb(246, 246, 248))
                             << uint(Rgb(240, 240, 243));
    QTest::newRow("focused") << Look::Focused << uint(Rgb(251, 251, 252)) << uint(Rgb(243, 243, 246))
                             << uint(Rgb(234, 234, 240));
    QTest::newRow("focused and hovered") << Look::FocusedHovered << uint(Rgb(252, 252, 251))
                                         << uint(Rgb(246, 246, 243)) << uint(Rgb(240, 240, 234));
    QTest::newRow("pressed") << Look::Pressed << uint(Rgb(251, 251, 252)) << uint(Rgb(243, 243, 246))
                             << uint(Rgb(234, 234, 240));
    QTest::newRow("default") << Look::Default << uint(Rgb(251, 251, 252)) << uint(Rgb(243, 243, 246))
                             << uint(Rgb(234, 234, 240));
    QTest::newRow("disabled") << Look::Disabled << uint(Rgb(251, 251, 253)) << uint(Rgb(243, 243, 248))
                              << uint(Rgb(234, 234, 243));
}

void XPButtonTest::faceShades()
{
    QFETCH(Look, look);
    QFETCH(uint, row4);
    QFETCH(uint, row11);
    QFETCH(uint, row19);
    Make(QStringLiteral("OK"));
    SetLook(look);
    QImage image = Render();
    // Columns clear of the borders (3 pixels from the inner edge) and of the caption.
    for (int x : {6, 12, kWidth - 7}) {
        COMPARE_RGB(image, x, 4, row4);
        COMPARE_RGB(image, x, 11, row11);
        COMPARE_RGB(image, x, kInnerHeight, row19);
    }
    // Without a border the first painted row (2, shade 6) and column (2) and
    // the last column (W - 3) are face too.
    if (look == Look::Plain) {
        COMPARE_RGB(image, 2, 2, Rgb(253, 253, 254));
        COMPARE_RGB(image, kWidth - 3, 11, row11);
    }
}

void XPButtonTest::lastRowsKeepTheLastShade()
{
    Make(QStringLiteral("OK"));
    QImage image = Render();
    // Rows h + 1 and h + 2 (20 and 21) would have shades 66 and 69.
    for (int y : {kInnerHeight + 1, kInnerHeight + 2})
        COMPARE_RGB(image, 10, y, Rgb(234, 234, 243));
}

void XPButtonTest::tallButtonStaysWithinTheShades()
{
    const int height = 200;
    Make(QStringLiteral("OK"), QSize(kWidth, height));
    QImage image = Render();
    // Shade i = floor(63 * y / 196): every row is a shade of the table and the
    // shades never lighten going down.
    int previous = 256;
    for (int y = 2; y <= height - 2; ++y) {
        if (y > 80 && y < 120)
            continue;   // the caption
        int shade = std::min(63 * y / (height - 4), 63);
        int q3 = 255 - shade / 3;
        int q5 = 255 - shade / 5;
        COMPARE_RGB(image, 5, y, Rgb(q3, q3, q5));
        QVERIFY(qRed(image.pixel(5, y)) <= previous);
        previous = qRed(image.pixel(5, y));
    }
    COMPARE_RGB(image, 5, height - 2, Rgb(234, 234, 243));
}

void XPButtonTest::flatButtonHasNoGradientAndDoesNotFail()
{
    Make(QStringLiteral("OK"), QSize(kWidth, 4));
    QImage image = Render();
    COMPARE_RGB(image, kWidth / 2, 0, Rgb(0, 0, 0));
    COMPARE_RGB(image, kWidth / 2, 3, Rgb(0, 0, 0));
    COMPARE_RGB(image, 10, 2, Rgb(255, 255, 255));
    m_button->resize(kWidth, 1);
    QCOMPARE(Render().size(), QSize(kWidth, 1));
}

void XPButtonTest::highlightPens_data()
{
    QTest::addColumn<Look>("look");
    QTest::addColumn<uint>("left");
    QTest::addColumn<uint>("right");
    QTest::addColumn<uint>("top");
    QTest::addColumn<uint>("bottom");
    QTest::addColumn<bool>("dotted");
    const uint hoverLeft = Rgb(250, 196, 88), hoverRight = Rgb(251, 202, 106);
    const uint hoverTop = Rgb(252, 210, 121), hoverBottom = Rgb(229, 151, 0);
    QTest::newRow("hovered") << Look::Hovered << hoverLeft << hoverRight << hoverTop << hoverBottom << false;
    QTest::newRow("focused") << Look::Focused << uint(Rgb(153, 198, 252)) << uint(Rgb(162, 189, 252))
                             << uint(Rgb(162, 201, 255)) << uint(Rgb(162, 201, 255)) << true;
    // Under the pointer the hover border wins and there is no focus rectangle.
    QTest::newRow("focused and hovered") << Look::FocusedHovered << hoverLeft << hoverRight << hoverTop
                                         << hoverBottom << false;
}

void XPButtonTest::highlightPens()
{
    QFETCH(Look, look);
    QFETCH(uint, left);
    QFETCH(uint, right);
    QFETCH(uint, top);
    QFETCH(uint, bottom);
    QFETCH(bool, dotted);
    Make(QStringLiteral("OK"));
    SetLook(look);
    QImage image = Render();
    const int midY = 11;
    const int midX = 8;   // left of the caption
    // Inner rectangle: columns 2..72, rows 2..20; the face's last row is 21.
    // Left: columns 2-4 from row 4 down to 20; right: columns 70-72 from row 3.
    // Column 3 and 71, row 3 and 21 lie off the dotted rectangle's path.
    COMPARE_RGB(image, 3, midY, left);
    COMPARE_RGB(image, 4, midY, left);
    COMPARE_RGB(image, 5, midY, image.pixel(6, midY));   // the face again
    COMPARE_RGB(image, kWidth - 4, midY, right);
    COMPARE_RGB(image, kWidth - 5, midY, right);
    COMPARE_RGB(image, kWidth - 6, midY, image.pixel(kWidth - 7, midY));
    // Top: rows 2-3 from column 1 to 71; bottom: rows 20-21 from column 2 to 71.
    COMPARE_RGB(image, midX, 3, top);
    COMPARE_RGB(image, 1, 3, top);
    COMPARE_RGB(image, kWidth - 4, 3, top);
    COMPARE_RGB(image, midX, kHeight - 2, bottom);
    COMPARE_RGB(image, 2, kHeight - 2, bottom);
    COMPARE_RGB(image, kWidth - 4, kHeight - 2, bottom);
    // The top border is drawn after the sides and covers their ends.
    COMPARE_RGB(image, 3, 3, top);
    // Row 2 (top of the inner rectangle) and row 20 (its bottom) carry the
    // focus rectangle's dots when it is drawn: every other pixel inverted.
    const QRgb inverse = ~top & 0xFFFFFF;
    const QRgb inverseBottom = ~bottom & 0xFFFFFF;
    for (int x = 8; x < 14; ++x) {
        bool dot = dotted && x % 2 == 0;
        COMPARE_RGB(image, x, 2, dot ? inverse : top);
        COMPARE_RGB(image, x, kHeight - 3, dot ? inverseBottom : bottom);
    }
    if (dotted) {
        // The sides of the focus rectangle: column 2 and column 72.
        COMPARE_RGB(image, 2, midY - 1, ~left & 0xFFFFFF);
        COMPARE_RGB(image, 2, midY, left);
        COMPARE_RGB(image, kWidth - 3, midY + 1, ~right & 0xFFFFFF);
        COMPARE_RGB(image, kWidth - 3, midY, right);
    }
}

void XPButtonTest::pressedShiftsTheCaption()
{
    Make(QStringLiteral("Apply"));
    QPoint up = FirstDark(Render());
    QVERIFY(up.x() > 2 && up.y() > 2);
    m_button->setDown(true);
    QPoint down = FirstDark(Render());
    QCOMPARE(down, up + QPoint(1, 1));
    m_button->setDown(false);
    QCOMPARE(FirstDark(Render()), up);
}

void XPButtonTest::disabledCaptionIsEmbossed()
{
    Make(QStringLiteral("Apply"));
    // Without antialiasing every caption pixel is ink or face, so the two
    // copies can be told apart exactly.
    QFont font = m_button->font();
    font.setStyleStrategy(QFont::NoAntialias);
    m_button->setFont(font);
    QImage enabled = Render();
    m_button->setEnabled(false);
    QImage disabled = Render();
    const QRgb dark = m_button->palette().color(QPalette::Disabled, QPalette::Dark).rgb() & 0xFFFFFF;
    const QRgb light = m_button->palette().color(QPalette::Disabled, QPalette::Light).rgb() & 0xFFFFFF;
    QVERIFY(qGray(light) > qGray(dark));
    // The dark copy sits where the enabled caption was; the light copy one
    // pixel right and down, showing where the dark one does not cover it.
    auto ink = [&](int x, int y) { return (enabled.pixel(x, y) & 0xFFFFFF) == 0; };
    int inkPixels = 0, lightPixels = 0;
    for (int y = 3; y < kHeight - 2; ++y)
        for (int x = 3; x < kWidth - 2; ++x) {
            QRgb p = disabled.pixel(x, y) & 0xFFFFFF;
            QRgb expected = ink(x, y) ? dark : ink(x - 1, y - 1) ? light : enabled.pixel(x, y) & 0xFFFFFF;
            if (p != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4").arg(x).arg(y).arg(Hex(p), Hex(expected))));
            inkPixels += ink(x, y);
            lightPixels += p == light;
        }
    QVERIFY(inkPixels > 20);
    QVERIFY(lightPixels > 5);
}

void XPButtonTest::mnemonicIsUnderlinedAndCentredWithTheAmpersand()
{
    Make(QStringLiteral("Export"), QSize(150, kHeight));
    QImage plain = Render();
    m_button->setText(QStringLiteral("E&xport"));
    QImage mnemonic = Render();

    QFontMetrics metrics(m_button->font());
    const int centre = (2 + 148) / 2;
    const int shift = (centre - metrics.horizontalAdvance(QStringLiteral("Export")) / 2)
                      - (centre - metrics.horizontalAdvance(QStringLiteral("E&xport")) / 2);
    QVERIFY(shift > 0);
    QCOMPARE(FirstDark(mnemonic).x(), FirstDark(plain).x() - shift);

    // The same glyphs, shifted, plus an underline: dark pixels that the plain
    // caption does not have, all in one or two rows.
    int extraTop = kHeight, extraBottom = -1;
    for (int y = 2; y < kHeight - 2; ++y)
        for (int x = 10; x < 140; ++x) {
            bool darkThere = Gray(mnemonic.pixel(x - shift, y)) < 100;
            bool darkPlain = Gray(plain.pixel(x, y)) < 100;
            if (darkThere && !darkPlain) {
                extraTop = std::min(extraTop, y);
                extraBottom = std::max(extraBottom, y);
            }
        }
    QVERIFY2(extraBottom >= 0, "no underline");
    QVERIFY2(extraBottom - extraTop <= 1, qPrintable(QStringLiteral("rows %1-%2").arg(extraTop).arg(extraBottom)));

    // Assistive tools read the caption without the ampersand.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_button);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Export"));
    QCOMPARE(accessible->role(), QAccessible::PushButton);
}

void XPButtonTest::hoverFollowsThePointer()
{
    Make(QStringLiteral("OK"));
    const QRgb hoverLeft = Rgb(250, 196, 88);
    QVERIFY((Render().pixel(3, 11) & 0xFFFFFF) != hoverLeft);
    Enter();
    COMPARE_RGB(Render(), 3, 11, hoverLeft);
    Leave();
    QVERIFY((Render().pixel(3, 11) & 0xFFFFFF) != hoverLeft);
    // Off and on again: the look comes back.
    Enter();
    COMPARE_RGB(Render(), 3, 11, hoverLeft);
}

void XPButtonTest::disabledButtonTakesNoHoverLook()
{
    Make(QStringLiteral("OK"));
    const QRgb plainFace = Rgb(243, 243, 248);
    m_button->setEnabled(false);
    Enter();
    COMPARE_RGB(Render(), 3, 11, plainFace);
    // Hovered, then disabled (Apply greyed while the pointer rests on it).
    Leave();
    m_button->setEnabled(true);
    Enter();
    QVERIFY((Render().pixel(3, 11) & 0xFFFFFF) != plainFace);
    m_button->setEnabled(false);
    COMPARE_RGB(Render(), 3, 11, plainFace);
}

void XPButtonTest::clicksLikeAPushButton()
{
    Make(QStringLiteral("OK"));
    int clicks = 0;
    connect(m_button, &QPushButton::clicked, this, [&] { ++clicks; });
    QTest::mouseClick(m_button, Qt::LeftButton, {}, QPoint(20, 10));
    m_button->setFocus();
    QTest::keyClick(m_button, Qt::Key_Space);
    QCOMPARE(clicks, 2);
}

QTEST_MAIN(XPButtonTest)
#include "xp_button_test.moc"
