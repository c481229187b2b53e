// SPDX-License-Identifier: MIT
// A style plugin that only leaves a mark: a file named after the plugin's
// own, with ".loaded" added, made beside it as soon as it is loaded, before
// Qt asks it for anything. It reads no variable, which a program run by
// root may not keep.

#include <QStylePlugin>

#include <cstdio>
#include <string>

#include <dlfcn.h>

namespace {

const bool marked = [] {
    Dl_info info;
    if (dladdr(static_cast<const void *>(&marked), &info) && info.dli_fname)
        if (std::FILE *file = std::fopen((std::string(info.dli_fname) + ".loaded").c_str(), "w"))
            std::fclose(file);
    return true;
}();

} // namespace

class MarkStylePlugin : public QStylePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "mark_style.json")

public:
    QStyle *create(const QString &) override { return nullptr; }
};

#include "mark_style.moc"
