// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "foundation/LongTaskProgressView.h"

#include <memory>

class DocumentDialogs;
class QtDocumentDialogs;

// Installs the Qt halves of the foundation's dialogs for its lifetime: the
// documents' save-before-close, page-setup and print dialogs
// (QtDocumentDialogs) and the progress dialog of long tasks
// (LongTaskProgressDialog). The application holds one while it runs.
class FoundationDialogs
{
public:
    FoundationDialogs();
    ~FoundationDialogs();
    FoundationDialogs(const FoundationDialogs&) = delete;
    FoundationDialogs& operator=(const FoundationDialogs&) = delete;

private:
    std::unique_ptr<QtDocumentDialogs> m_documentDialogs;
    DocumentDialogs* m_previousDocumentDialogs = nullptr;
    LongTaskProgressView::Factory m_previousProgressFactory;
};
