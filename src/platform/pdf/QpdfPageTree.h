#pragma once

#include <QString>

class QPDF;

namespace qrvn::platform {

// How deep and how large a page tree a document may have before libqpdf is let walk it.
// libqpdf walks the tree recursively, so a chain of nodes deep enough ends the process on a
// full stack; PDF readers refuse trees nested more than about a thousand levels, and no
// real document nests more than a few dozen.
struct PageTreeLimits
{
    int depth = 1024;             // page tree nodes on one path from the root
    long long entries = 1000000;  // kids in all: nodes and pages, each page as often as listed
};

// The limits every document is held to when opened and as it grows. Tests may lower them
// while no document is in use on another thread.
PageTreeLimits pageTreeLimits();
void setPageTreeLimits(const PageTreeLimits& limits);

// Why libqpdf may not walk the page tree of `pdf`: the tree it would walk (from the catalog's
// /Pages, climbed to the node without a /Parent as libqpdf does) is deeper or larger than
// `limits`; empty when it may. Reads every node once, iteratively; a loop is left for
// libqpdf to report.
QString pageTreeFault(QPDF& pdf, const PageTreeLimits& limits = pageTreeLimits());

// How many times a document's page list was built from libqpdf's, over all documents and
// threads; tests read it to see a per-page call never walk the whole document.
long long pageListBuilds();

}  // namespace qrvn::platform
