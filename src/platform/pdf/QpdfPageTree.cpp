/*
 * Walks a document's page tree with an explicit stack, so that a deep tree cannot exhaust the call
 * stack, and returns a text for the first limit exceeded or a null string. The limits are
 * process-wide atomics, read when a caller passes none of its own.
 */
#include "platform/pdf/QpdfPageTree.h"

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4  // std::shared_ptr only, no PointerHolder
#endif
#include <qpdf/QPDF.hh>

#include <atomic>
#include <set>
#include <vector>

namespace qrvn::platform {

namespace {

std::atomic<int> g_depth{PageTreeLimits{}.depth};
std::atomic<long long> g_entries{PageTreeLimits{}.entries};

bool hasKey(QPDFObjectHandle& node, const char* key)
{
    return node.isDictionary() && node.hasKey(key);
}

}  // namespace

PageTreeLimits pageTreeLimits()
{
    return {g_depth.load(), g_entries.load()};
}

void setPageTreeLimits(const PageTreeLimits& limits)
{
    g_depth.store(limits.depth);
    g_entries.store(limits.entries);
}

QString pageTreeFault(QPDF& pdf, const PageTreeLimits& limits)
{
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    // libqpdf starts from the top of a catalog entry that points into the tree.
    std::set<QPDFObjGen> climbed;
    // A /Parent chain that loops ends the climb at the first node met twice.
    while (hasKey(root, "/Parent") && climbed.insert(root.getObjGen()).second)
        root = root.getKey("/Parent");
    if (!hasKey(root, "/Kids"))
        return {};

    // The nodes on the path from the root, each with the next of its kids to read.
    struct Node
    {
        QPDFObjectHandle kids;
        int count = 0;
        int next = 0;
    };
    std::vector<Node> path;
    std::set<QPDFObjGen> seen;
    auto enter = [&](QPDFObjectHandle node) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
            return;
        QPDFObjectHandle kids = node.getKey("/Kids");
        // Kids that are no array count as none, so the node is popped on the next turn.
        path.push_back({kids, kids.isArray() ? kids.getArrayNItems() : 0, 0});
    };
    enter(root);
    long long entries = 0;
    while (!path.empty()) {
        Node& node = path.back();
        if (node.next == node.count) {
            path.pop_back();
            continue;
        }
        // Advance before enter(): its push_back may move the vector's elements and leave `node`
        // dangling.
        QPDFObjectHandle kid = node.kids.getArrayItem(node.next++);
        // Counted before the check for seen nodes, so repeated listings add up.
        if (++entries > limits.entries)
            return QStringLiteral("the page tree has more than %1 entries").arg(limits.entries);
        if (!hasKey(kid, "/Kids"))
            continue;
        // With a depth of 2, the root and a node below it pass; a third nested node fails, while
        // leaf pages add no level.
        if (int(path.size()) >= limits.depth)
            return QStringLiteral("the page tree is more than %1 levels deep").arg(limits.depth);
        enter(kid);
    }
    return {};
}

}  // namespace qrvn::platform
