#pragma once
// An outputer bound to the status of a conversion run: Prepare points the
// status's five events at the handlers of this object, replacing any
// receiver bound before. The outputer must outlive the run it is bound to.
#include "lob/UConvertStatus.h"
#include "lob/UOutputer.h"

class TConvertOutputer : public TOutputer {
public:
    ~TConvertOutputer() override;

    TConvertStatus *ConvertStatus() const { return m_convertStatus; }
    void SetConvertStatus(TConvertStatus *status) { m_convertStatus = status; }

    void Prepare() override;

    virtual void ConvertError(TConvertStatus &sender);
    virtual void ConvertMessage(TConvertStatus &sender);
    virtual void ConvertStart(TConvertStatus &sender);
    virtual void ConvertFinish(TConvertStatus &sender);
    virtual void ConvertProgress(TConvertStatus &sender);

private:
    TConvertStatus *m_convertStatus = nullptr;
};
