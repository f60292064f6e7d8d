#pragma once

#include <QLabel>

namespace qrvn {

// A label of the layout: plain text only, and a single line that does not fit its width
// is drawn cut short with "…" rather than cut off; text() stays the whole text.
class CaptionLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CaptionLabel(const QString& text, QWidget* parent = nullptr);

    // The single line is wider than the label, so it is drawn shortened.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qrvn
