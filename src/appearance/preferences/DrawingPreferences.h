#pragma once

/// What the host's drawing views answer about line weights; the host installs one.
class TNxIFxDrawingPreferences {
public:
    TNxIFxDrawingPreferences() = default;
    TNxIFxDrawingPreferences(const TNxIFxDrawingPreferences&) {}
    TNxIFxDrawingPreferences& operator=(const TNxIFxDrawingPreferences&) { return *this; }
    virtual ~TNxIFxDrawingPreferences() = default;

    virtual bool GetShowLineWeights() const = 0;
    virtual bool GetShowLineWeightsWYSIWYG() const = 0;
    virtual double GetHybridScreenWidth(double width) const = 0;
};

/// The process-wide forwarder through which drawing code asks the installed drawing preferences.
class TNxDrawingPreferences {
public:
    /// Made on the first call and never deleted.
    static TNxDrawingPreferences* GetDrawingPreferences();

    /// Not owned; null uninstalls.
    void SetImpl(TNxIFxDrawingPreferences* impl) { m_impl = impl; }

    /// Without an implementation: false, false and 0.0.
    bool GetShowLineWeights() const { return m_impl && m_impl->GetShowLineWeights(); }
    bool GetShowLineWeightsWYSIWYG() const { return m_impl && m_impl->GetShowLineWeightsWYSIWYG(); }
    double GetHybridScreenWidth(double width) const { return m_impl ? m_impl->GetHybridScreenWidth(width) : 0.0; }

    static TNxDrawingPreferences* m_theOnlyOne;

private:
    TNxDrawingPreferences() = default;

    TNxIFxDrawingPreferences* m_impl = nullptr;
};
