#pragma once
// The registry string helpers that all three programs use: one REG_SZ value per call, the key
// opened and closed within the call. Reads never fail (default when the key cannot be opened,
// empty text when the value is missing or too long); writes return a success flag that no caller
// inspects. Nothing is raised, shown or logged.

#include <string>

#include "platform/registry.h"

std::string ReadRootRegString(plat::HKEY root, const std::string& keyPath,
                              const std::string& valueName, const std::string& defaultText);
bool WriteRootRegString(plat::HKEY root, const std::string& keyPath, const std::string& valueName,
                        const std::string& text);

// HKEY_LOCAL_MACHINE.
std::string ReadRegString(const std::string& keyPath, const std::string& valueName,
                          const std::string& defaultText);
bool WriteRegString(const std::string& keyPath, const std::string& valueName,
                    const std::string& text);

// HKEY_CURRENT_USER.
std::string ReadUserRegString(const std::string& keyPath, const std::string& valueName,
                              const std::string& defaultText);
bool WriteUserRegString(const std::string& keyPath, const std::string& valueName,
                        const std::string& text);
