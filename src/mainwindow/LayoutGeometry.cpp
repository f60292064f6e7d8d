#include "mainwindow/LayoutGeometry.h"

#include "mainwindow/WindowLayout.h"

#include <algorithm>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;

// One axis of `follow`: the start and length of a span in a container span that moved.
void followAxis(int& start, int& length, bool nearLock, bool farLock, int beforeStart,
                int beforeLength, int afterStart, int afterLength)
{
    if (farLock && !nearLock) {
        // Keeps its distance to the far edge.
        start = afterStart + afterLength - (beforeStart + beforeLength - start);
        return;
    }
    start = afterStart + (start - beforeStart);
    if (nearLock && farLock)
        length += afterLength - beforeLength;
}

}  // namespace

QRect LayoutGeometry::follow(const QRect& rect, unsigned locks, const QRect& before,
                             const QRect& after)
{
    int x = rect.x(), width = rect.width(), y = rect.y(), height = rect.height();
    followAxis(x, width, locks & LayoutEntry::Left, locks & LayoutEntry::Right, before.x(),
               before.width(), after.x(), after.width());
    followAxis(y, height, locks & LayoutEntry::Top, locks & LayoutEntry::Bottom, before.y(),
               before.height(), after.y(), after.height());
    return QRect(x, y, std::max(0, width), std::max(0, height));
}

void LayoutGeometry::reflow(QHash<QString, QRect>& rects, int width, int height)
{
    auto set = [&](const char* name, int left, int top, int w) {
        QRect& r = rects[QString::fromLatin1(name)];
        r = QRect(left, top, w, r.height());
    };
    auto at = [&](const char* name) { return rects.value(QString::fromLatin1(name)); };
    auto laidOut = [](const char* name) {
        return WindowLayout::find(QLatin1StringView(name))->rect;
    };

    // A frame the reflow would make narrower than the layout made it would cut the captions
    // it holds, and a caption that fits at the opening must fit after any resize: such a
    // part of a page keeps the layout's frames (those that follow the window's right edge
    // reaching to where their locks put it) until the reflow gives it at least that width.

    // "Preferences": two columns below 1280 high, one column from there on.
    const bool twoColumns = height < 1280;
    const int left = at("GroupBox8").x();
    const int column = twoColumns ? width / 2 - 20 : width - left;
    for (const char* name : {"GroupBox8", "GroupBox11", "GroupBox9"})
        set(name, at(name).x(), at(name).y(), column);
    const QRect g8 = at("GroupBox8"), g11 = at("GroupBox11");
    const int right = twoColumns ? column - 10 : column;
    const char* stack[] = {"GroupBox5", "GroupBox6", "GroupBox10", "Canvas3"};
    if (right >= laidOut("GroupBox5").width()) {
        if (twoColumns)
            set("GroupBox5", g8.x() + g8.width() + 10, g8.y(), right);
        else
            set("GroupBox5", left, g11.y() + g11.height(), right);
        for (int i = 1; i < 4; ++i) {
            const QRect above = at(stack[i - 1]);
            set(stack[i], above.x(), above.y() + above.height(), right);
        }
    } else {
        for (const char* name : stack)
            rects[QString::fromLatin1(name)] = laidOut(name);
    }

    // "Control Center": the list part three fifths of the width, the preview part two
    // fifths less 16, two points right of it.
    const int listWidth = width * 3 / 5;
    const QRect g4 = at("GroupBox4");
    if (listWidth < laidOut("GroupBox4").width()) {
        for (const char* name : {"GroupBox4", "GroupBox1"})
            set(name, at(name).x(), at(name).y(), laidOut(name).width());
        for (const char* name : {"GroupBox3", "GroupBox2"}) {
            const QRect r = at(name);
            const int start = laidOut(name).x();
            set(name, start, r.y(), r.x() + r.width() - start);
        }
        return;
    }
    const int previewWidth = width * 2 / 5 - 16;
    set("GroupBox4", g4.x(), g4.y(), listWidth);
    set("GroupBox1", at("GroupBox1").x(), at("GroupBox1").y(), listWidth);
    const int previewLeft = g4.x() + listWidth + 2;
    set("GroupBox3", previewLeft, at("GroupBox3").y(), previewWidth);
    set("GroupBox2", previewLeft, at("GroupBox2").y(), previewWidth);
}

QHash<QString, QRect> LayoutGeometry::compute(QSize content, Arrangement arrangement)
{
    const QSize size = content.expandedTo(WindowLayout::layoutSize);
    const QRect windowBefore(QPoint(0, 0), WindowLayout::layoutSize);
    const QRect windowAfter(QPoint(0, 0), size);

    // Pass 1 sets the frames on the page panel by their locks, so the reflow can read them;
    // pass 2 places everything, each control after its container.
    QHash<QString, QRect> rects;
    rects.reserve(int(WindowLayout::entries().size()));
    auto place = [&](const LayoutEntry& e) {
        QRect before = windowBefore, after = windowAfter;
        if (!e.container.isEmpty()) {
            const LayoutEntry* c = WindowLayout::find(e.container);
            before = c->rect;
            after = rects.value(c->name);
        }
        rects.insert(e.name, follow(e.rect, e.locks, before, after));
    };
    for (const LayoutEntry& e : WindowLayout::entries()) {
        if (e.container.isEmpty() || e.container == "tabPANEL1"_L1)
            place(e);
    }
    if (arrangement == Arrangement::Reflowed)
        reflow(rects, size.width(), size.height());
    for (const LayoutEntry& e : WindowLayout::entries()) {
        if (!(e.container.isEmpty() || e.container == "tabPANEL1"_L1))
            place(e);
    }
    trimRunIns(rects);
    return rects;
}

void LayoutGeometry::trimRunIns(QHash<QString, QRect>& rects)
{
    const auto& entries = WindowLayout::entries();
    // A control laid out inside its frame never reaches past the frame's edges.
    for (const LayoutEntry& x : entries) {
        const LayoutEntry* c = WindowLayout::find(x.container);
        if (!c || c->kind == LayoutEntry::Kind::PagePanel || !c->rect.contains(x.rect))
            continue;
        QRect& mine = rects[x.name];
        const QRect frame = rects.value(c->name);
        mine.setRight(std::min(mine.right(), frame.right()));
        mine.setBottom(std::min(mine.bottom(), frame.bottom()));
    }
    for (const LayoutEntry& x : entries) {
        const bool caption = x.kind == LayoutEntry::Kind::Label;
        if (!(takesClicks(x) || caption) || x.locked(LayoutEntry::Right))
            continue;
        QRect& mine = rects[x.name];
        for (const LayoutEntry& y : entries) {
            if (&x == &y || !takesClicks(y) || y.container != x.container || y.panel != x.panel ||
                y.rect.intersects(x.rect) || y.rect.x() < x.rect.x())
                continue;
            const QRect& theirs = rects[y.name];
            if (mine.intersects(theirs))
                mine.setWidth(std::max(0, theirs.x() - runInGap - mine.x()));
        }
    }
}

bool LayoutGeometry::takesClicks(const LayoutEntry& e)
{
    using K = LayoutEntry::Kind;
    switch (e.kind) {
    case K::Label:
    case K::Frame:
    case K::GroupBox:
    case K::TabPanel:
    case K::PagePanel:
    case K::ProgressBar:
    case K::ProgressWheel:
        return false;
    default:
        return true;
    }
}

}  // namespace qrvn
