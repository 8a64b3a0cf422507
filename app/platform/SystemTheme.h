#pragma once

#include <QObject>

#include <memory>

namespace tw {

// Whether the desktop asks applications for a dark look, followed while the application runs.
class SystemTheme : public QObject {
    Q_OBJECT
public:
    // The realisation of this platform (the desktop portal on Linux, the registry on Windows).
    static std::unique_ptr<SystemTheme> create();

    bool isDark() const { return _dark; }

signals:
    void changed(bool dark);

protected:
    explicit SystemTheme(bool dark = false) : _dark(dark) {}
    // Records a new value; emits changed only when it differs.
    void setDark(bool dark);

private:
    bool _dark;
};

// The lightness test used when the platform gives no explicit preference.
bool paletteLooksDark();

}
