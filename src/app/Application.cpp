// SPDX-License-Identifier: LicenseRef-Tonvale2-Proprietary
#include "app/Application.h"

#include "app/MainWindow.h"
#include "measurement/MeasurementReaders.h"
#include "foundation/StringWorks.h"
#include "pressmatch/PressMatch.h"
#include "session/cSessionDocCurve.h"
#include "session/cSuperSessionDoc.h"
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
    m_previousMessages = UserMessages::install(m_messages.get());
    PressMatch::registerCurveFactory();
    installMeasurementReaders();
}

Application::~Application()
{
    UserMessages::install(m_previousMessages);
}

void Application::start(const QStringList& files)
{
    m_mainWindow = std::make_unique<MainWindow>();
    m_mainWindow->show();
    for (const QString& file : files)
        openFile(file);
}

bool Application::openFile(const QString& path)
{
    std::shared_ptr<cSuperSessionDoc> session;
    if (StringWorks::endsWith(path, u".sess2")) {
        session = cSuperSessionDoc::openSessionFile(path);
        if (!session)
            return false; // the reader has told the user
    } else {
        session = cSuperSessionDoc::openMeasurementFile(path);
        if (!session)
            return false; // refused or cancelled; the run has told the user
    }
    m_sessions.push_back(session);
    if (m_mainWindow)
        m_mainWindow->addSession(session);
    return true;
}
