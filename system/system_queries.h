// Further questions about the computer and the process, and error texts. What has no
// counterpart here (integrity levels, the security centre's antivirus list) answers "not
// available" by its result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System" "EnableLUA"
// is a number other than 0.
bool IsUacEnabled();

// The process's integrity level by its rights: the superuser 4 "High", any other user 3 "Medium".
int GetIntegrityLevel(std::u16string& name);

// The state of a system service (systemd unit; ".service" is added to a name without a
// suffix): 4 running, 1 stopped; 0 with "OpenService failed." when there is no such unit or the
// name is not a plain unit name.
int GetServiceState(const std::u16string& serviceName, std::u16string& errorText);

// One installed antivirus product as the security centre describes it.
struct AntivirusProduct
{
    std::u16string displayName;
    std::u16string instanceGuid;
    std::u16string pathToSignedProductExe;
    std::u16string pathToSignedReportingExe;
    uint32_t productState = 0;
};
// The text of one product: name and path, and unless the short form is asked the GUID, the
// reporting path and the state in decimal; then the dash line.
std::u16string FormatAntivirusProduct(const AntivirusProduct& product, bool shortForm);
// No security centre here: -1, the list untouched.
int ListAntivirusProducts(std::vector<std::u16string>& list, bool shortForm, bool initializeCom);

// The mains supply is reported offline (/sys/class/power_supply): a mains adapter that is not
// online, or, without one, a battery that discharges.
bool IsOnBatteryPower();
bool IsOnBatteryPowerIn(const std::string& powerSupplyFolder);

// Clock, vendor, type, count, architecture, level, page size, highest and lowest application
// address and active processor mask, as texts.
void GetProcessorInfo(std::u16string& clock, std::u16string& vendor, std::u16string& type, std::u16string& count,
                      std::u16string& architecture, std::u16string& level, std::u16string& pageSize,
                      std::u16string& highestAddress, std::u16string& lowestAddress, std::u16string& activeMask);

// The prefix and a blank (when there is a prefix) and the system's message for the thread's
// last error; returns that error number.
uint32_t GetLastErrorText(const std::u16string& prefix, std::u16string& text);
// The system's message for the low 16 bits of the code followed by " [" + the thread's last
// error + "]": replaces the text, or with the append flag goes after the trimmed text and two
// CR LF. Nothing changes when there is no message.
void GetSystemMessageText(uint32_t code, std::u16string& text, bool append);
// The fixed text for interface-specific codes (facility 4), else the system message as above.
std::u16string GetComErrorText(int32_t hresult);
