#include "Windows.h"

#include "FormAbout.h"
#include "FormMain.h"
#include "FormSettings.h"
#include "LogUnit.h"

ApplicationWindows::ApplicationWindows() = default;

ApplicationWindows::~ApplicationWindows()
{
    log.reset();
    about.reset();
    settings.reset();
    main.reset();
}

void ApplicationWindows::Create(const QString &exeName)
{
    main = std::make_unique<TfrmMain>(exeName);
    settings = std::make_unique<TfrmSettings>();
    about = std::make_unique<TfrmAbout>(exeName);
    log = std::make_unique<TfrmLog>();
}
