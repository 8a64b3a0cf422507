#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace tw {
class OverlayHost;
}

namespace tw::assistant {

// A question with a cancel button and a filled confirm button. `done` runs once when the dialog
// closes: true only through the confirm button; cancel, a click beside the dialog or Escape give false.
class ChoiceDialog : public QWidget {
    Q_OBJECT
public:
    // The confirmation of the history dialog: a title, a text and the confirm label.
    static ChoiceDialog* confirm(OverlayHost* host, const QString& title, const QString& text,
                                 const QString& confirmLabel, std::function<void(bool)> done);

    QPushButton* acceptButton() const { return _accept; }
    QPushButton* cancelButton() const { return _cancel; }

protected:
    ChoiceDialog(const QString& title, const QString& cancelLabel, const QString& acceptLabel, int width);
    // Shows the dialog; `done` gets the outcome when it closes.
    void present(OverlayHost* host, std::function<void(bool)> done);
    QVBoxLayout* body() const { return _body; }

private:
    QVBoxLayout* _body;
    QPushButton* _cancel;
    QPushButton* _accept;
    bool _accepted = false;
    int _width;
};

}
