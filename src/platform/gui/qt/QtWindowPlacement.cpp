/*
 * Carries a window's normal rectangle and maximized flag through the profile store from one run to
 * the next. Saving turns five integers into text entries and writes them in one call; restoring
 * reads them back, rejects the lot if a coordinate or size is missing or out of range, and fits
 * the rectangle to the current screens before applying it. The fitting is plain rectangle
 * arithmetic that touches neither window nor store.
 */
#include "platform/gui/qt/QtWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <array>

#include "platform/framework/ProfileStore.h"

namespace {

// Saving and restoring share these names; changing one orphans the value already stored under it.
const CString kSection(u"Main Window");
const CString kLeft(u"Left");
const CString kTop(u"Top");
const CString kWidth(u"Width");
const CString kHeight(u"Height");
const CString kMaximized(u"Maximized");

// The room a title bar takes above the window's inside: the frame is not known before the window
// is first shown.
QMargins FrameGuess(const QWidget& window)
{
    return QMargins(0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

// The area is 64-bit because restored sides may reach 65536, and 65536 * 65536 overflows an int.
qint64 Overlap(const QRect& one, const QRect& other)
{
    const QRect common = one.intersected(other);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

}  // namespace

QRect PlaceOnScreens(const QRect& saved, const std::vector<QRect>& areas, const QMargins& frame)
{
    if (areas.empty() || saved.isEmpty()) return saved;
    const QRect outer = saved.marginsAdded(frame);
    std::size_t chosen = 0;
    const auto holder = std::find_if(areas.begin(), areas.end(),
                                     [&](const QRect& area) { return area.contains(outer.center()); });
    if (holder != areas.end()) {
        chosen = static_cast<std::size_t>(holder - areas.begin());
    } else {
        // With a strict comparison from 0, a tie keeps the earlier screen and no overlap at all
        // leaves the first.
        qint64 best = 0;
        for (std::size_t i = 0; i < areas.size(); ++i)
            if (const qint64 overlap = Overlap(outer, areas[i]); overlap > best) {
                best = overlap;
                chosen = i;
            }
    }
    QRect room = areas[chosen].marginsRemoved(frame);
    if (room.isEmpty()) room = areas[chosen];
    // Bounding the size first keeps each clamp's upper limit from falling below its lower one.
    // QRect's right() is left + width - 1, hence the + 1: in a room 0 to 1919 wide, a window 800
    // wide saved at left 1800 moves to 1120.
    const QSize size = saved.size().boundedTo(room.size());
    const int left = std::clamp(saved.left(), room.left(), room.right() - size.width() + 1);
    const int top = std::clamp(saved.top(), room.top(), room.bottom() - size.height() + 1);
    return QRect(QPoint(left, top), size);
}

bool SaveWindowPlacement(const QWidget& window, CProfileStore& store)
{
    const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    const std::array<int, 5> values{normal.left(), normal.top(), normal.width(), normal.height(),
                                    window.isMaximized() ? 1 : 0};
    const std::array<const CString*, 5> names{&kLeft, &kTop, &kWidth, &kHeight, &kMaximized};
    // Declared outside the loop so that the characters GetString points to outlive it and still
    // exist during the write.
    std::array<CString, 5> texts;
    std::array<ProfileEntry, 5> entries;
    for (std::size_t i = 0; i < values.size(); ++i) {
        texts[i].Format(u"%d", values[i]);
        entries[i] = ProfileEntry{*names[i], texts[i].GetString()};
    }
    return store.WriteProfileStrings(kSection, entries) != FALSE;
}

bool RestoreWindowPlacement(QWidget& window, const CProfileStore& store)
{
    // Every number must be there and sensible: a hand-edited file may hold anything.
    constexpr int kLargest = 1 << 16;
    // Zero and negative positions are valid, so a missing one reads as 65537, just out of range;
    // for a size, 0 already fails.
    constexpr int kMissing = kLargest + 1;
    const int left = store.GetProfileInt(kSection, kLeft, kMissing);
    const int top = store.GetProfileInt(kSection, kTop, kMissing);
    const int width = store.GetProfileInt(kSection, kWidth, 0);
    const int height = store.GetProfileInt(kSection, kHeight, 0);
    auto within = [](int value, int lowest) { return value >= lowest && value <= kLargest; };
    if (!within(left, -kLargest) || !within(top, -kLargest) || !within(width, 1) || !within(height, 1)) return false;
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    // Set before maximizing, so that this is the rectangle the window returns to when
    // un-maximized.
    window.setGeometry(PlaceOnScreens(QRect(left, top, width, height), areas, FrameGuess(window)));
    if (store.GetProfileInt(kSection, kMaximized, 0) != 0)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}
