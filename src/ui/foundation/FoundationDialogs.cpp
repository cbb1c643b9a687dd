// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/foundation/FoundationDialogs.h"

#include "ui/foundation/LongTaskProgressDialog.h"
#include "ui/foundation/QtDocumentDialogs.h"

FoundationDialogs::FoundationDialogs() : m_documentDialogs(std::make_unique<QtDocumentDialogs>())
{
    // Each install returns what it replaced, which is kept so the destructor can put it back.
    m_previousDocumentDialogs = DocumentDialogs::install(m_documentDialogs.get());
    m_previousProgressFactory = LongTaskProgressView::installFactory(LongTaskProgressDialog::factory());
}

FoundationDialogs::~FoundationDialogs()
{
    // Restored in reverse order. m_documentDialogs is destroyed only after this body, so it is
    // never left installed while dead.
    LongTaskProgressView::installFactory(std::move(m_previousProgressFactory));
    DocumentDialogs::install(m_previousDocumentDialogs);
}
