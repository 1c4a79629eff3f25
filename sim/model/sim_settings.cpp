// sim_settings.cpp - the settings file: read whole, written whole through a rename.
#include "sim/model/sim_settings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

namespace kvxsim {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The file as it stands; an absent, unreadable or damaged file is an empty one.
json Read(const std::string& path) {
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file) return json::object();
    std::stringstream text;
    text << file.rdbuf();
    json parsed = json::parse(text.str(), nullptr, false);
    return parsed.is_object() ? parsed : json::object();
}

bool Write(const std::string& path, const json& settings) {
    std::error_code error;
    const fs::path target = fs::u8path(path);
    fs::create_directories(target.parent_path(), error);
    // A name of its own for each writer, so that two processes never write into one temporary.
    std::random_device random;
    const fs::path temporary = target.string() + ".tmp" + std::to_string(random());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << settings.dump(2) << '\n';
        file.close();
        if (!file) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, target, error);
    if (error) {
        (void)std::fprintf(stderr, "KvxSim: the settings file %s was not written: %s\n", path.c_str(),
                           error.message().c_str());
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace

SavedSettings LoadSettings(const std::string& path, const std::string& cameraId) {
    SavedSettings saved;
    const json settings = Read(path);
    const auto camera = settings.find(cameraId);
    if (camera == settings.end() || !camera->is_object()) return saved;
    for (const auto& [feature, value] : camera->items()) {
        if (value.is_string()) saved.emplace_back(feature, value.get<std::string>());
    }
    return saved;
}

bool SaveSetting(const std::string& path, const std::string& cameraId, const std::string& feature,
                 const std::string& text) {
    json settings = Read(path);
    json& camera = settings[cameraId];
    if (!camera.is_object()) camera = json::object();
    camera[feature] = text;
    return Write(path, settings);
}

bool ForgetSettings(const std::string& path, const std::string& cameraId) {
    json settings = Read(path);
    if (settings.erase(cameraId) == 0) return true;
    return Write(path, settings);
}

}  // namespace kvxsim
