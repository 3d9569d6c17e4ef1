#include "capture/terms_dlg.h"

#include "platform/data_exchange.h"

// Our own wording: two sections, each opening with its title on a line of its
// own, an empty line between them, CR LF line breaks (the edit shows them as
// line breaks and keeps the text as it is).
const char* const CTermsDlg::kTermsText =
    "【使用許諾】\r\n"
    "本サンプルプログラムのソースコードは、ZEB製品を使用するプログラムを作成する際の参考例として"
    "提供するものです。本プログラムの機能がお客様の特定の目的に適合することは保証いたしません。\r\n"
    "\r\n"
    "【責任の制限】\r\n"
    "QUARNは、損害の可能性について知らされていた場合でも、またいずれの当事者からどのような請求が"
    "あった場合でも、お客様に生じた特別損害、付随的損害または派生的損害（逸失利益を含みます）に"
    "ついて一切責任を負いません。";

CTermsDlg::CTermsDlg(platform::Dialog* parent) : platform::Dialog(kTemplateId, parent) {}

void CTermsDlg::ExchangeData(platform::DataExchange& dx) {
  platform::Dialog::ExchangeData(dx);
  dx.Text(kIdc_Terms, m_strTerms);
}

bool CTermsDlg::InitializeDialog() {
  platform::Dialog::InitializeDialog();  // edit 1020 is still empty here
  m_strTerms = kTermsText;
  WriteControls();
  return true;  // the focus goes to the first tab stop, "同意します"
}
