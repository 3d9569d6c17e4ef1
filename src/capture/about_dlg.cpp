/*
 * Binds the dialog to kTemplateId and leaves data exchange to the base.
 */
#include "capture/about_dlg.h"

#include "platform/data_exchange.h"

CAboutDlg::CAboutDlg() : platform::Dialog(kTemplateId) {}

void CAboutDlg::ExchangeData(platform::DataExchange& dx) { platform::Dialog::ExchangeData(dx); }
