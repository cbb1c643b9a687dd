// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "app/Application.h"

#include "app/MainWindow.h"
#include "measurement/MeasurementReaders.h"
#include "pressmatch/PressMatch.h"
#include "ui/foundation/FoundationDialogs.h"
#include "ui/foundation/QtUserMessages.h"

#include <QApplication>

Application::Application()
    : m_messages(std::make_unique<QtUserMessages>()), m_dialogs(std::make_unique<FoundationDialogs>())
{
    QApplication::setApplicationName(QStringLiteral("Tonvale2"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tonvale2"));
    QApplication::setApplicationVersion(QStringLiteral(TONVALE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Quorvex"));
    UserMessages::install(m_messages.get());
    PressMatch::registerCurveFactory();
    installMeasurementReaders();
}

Application::~Application()
{
    UserMessages::install(nullptr);
}

void Application::start(const QStringList& files)
{
    Q_UNUSED(files); // opened by the session window once documents exist
    m_mainWindow = std::make_unique<MainWindow>();
    m_mainWindow->show();
}
