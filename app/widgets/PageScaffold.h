#pragma once

#include <QScrollArea>

class QHBoxLayout;
class QVBoxLayout;

namespace tw {

// The frame of a home page: a header, 24 pixels of space, then the children, in one column at most
// 820 wide, centred in the content area and scrolled as a whole.
class PageScaffold : public QScrollArea {
    Q_OBJECT
public:
    explicit PageScaffold(QWidget* header, QWidget* parent = nullptr);

    // The column under the header, for the page's children.
    QVBoxLayout* body() const { return _body; }

    static constexpr int kMaxWidth = 820;
    static constexpr int kMargin = 32;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVBoxLayout* _body;
    QHBoxLayout* _row = nullptr;
};

}
