/*
 * Stores fonts, default attribute lists and styles by key, for one layout or, through shared(),
 * for the whole process. Adding an existing key replaces its entry.
 */
#include "toolkit/resource_table.h"

namespace movira::toolkit {

ResourceTable& ResourceTable::shared()
{
    static ResourceTable table;
    return table;
}

void ResourceTable::addFont(int id, FontSpec font, bool isDefault)
{
    fonts_[id] = std::move(font);
    if (isDefault)
        defaultFontId_ = id;
}

void ResourceTable::setDefault(std::string kind, std::string attributes)
{
    defaults_[std::move(kind)] = std::move(attributes);
}

void ResourceTable::setStyle(std::string name, std::string attributes)
{
    styles_[std::move(name)] = std::move(attributes);
}

// Returns a pointer into the table, which the table keeps owning, or null for an unknown id.
const FontSpec* ResourceTable::font(int id) const
{
    auto it = fonts_.find(id);
    return it == fonts_.end() ? nullptr : &it->second;
}

const FontSpec* ResourceTable::defaultFont() const
{
    // Null until some font has been added as the default; the last one added so wins.
    return defaultFontId_ ? font(*defaultFontId_) : nullptr;
}

const std::string* ResourceTable::defaultAttributes(std::string_view kind) const
{
    auto it = defaults_.find(kind);
    return it == defaults_.end() ? nullptr : &it->second;
}

const std::string* ResourceTable::style(std::string_view name) const
{
    auto it = styles_.find(name);
    return it == styles_.end() ? nullptr : &it->second;
}

}  // namespace movira::toolkit
