/*
 * Sanitises a remembered path and proposed names for file dialogs. startFolderFor validates the
 * path, the open and save starts build on it, and withExtension names the file that is written.
 */
#include "editor/DialogPaths.h"

namespace kelpo
{
namespace
{
juce::String dotted (const juce::String& extension)
{
    // Whitespace and leading dots are dropped and one dot is put back: " ..setup " gives ".setup",
    // and "." gives an empty string, which withExtension treats as no extension.
    const auto bare = extension.trim().trimCharactersAtStart (".");
    return bare.isEmpty() ? juce::String() : "." + bare;
}
} // namespace

juce::File DialogPaths::startFolderFor (const juce::String& rememberedPath)
{
    // Checked before juce::File sees it: a relative path would be taken against some
    // folder of the host's choosing.
    if (rememberedPath.isEmpty() || ! juce::File::isAbsolutePath (rememberedPath))
        return {};

    const juce::File remembered (rememberedPath);

    if (remembered.isDirectory())
        return remembered;

    const auto folder = remembered.getParentDirectory();
    return folder.isDirectory() ? folder : juce::File();
}

juce::File DialogPaths::openStartFor (const juce::String& rememberedPath)
{
    const auto folder = startFolderFor (rememberedPath);

    if (folder == juce::File())
        return {};

    // The whole remembered path is returned, file or folder, once its folder is known to exist.
    return juce::File (rememberedPath);
}

juce::File DialogPaths::saveStartFor (const juce::String& rememberedPath, const juce::String& proposedName,
                                      const juce::String& extension)
{
    auto folder = startFolderFor (rememberedPath);

    if (folder == juce::File())
        folder = juce::File::getCurrentWorkingDirectory();

    // Names come from records (outside input): no separators, no "..", no hidden names.
    const auto name = juce::File::createLegalFileName (proposedName).trim().trimCharactersAtStart (".").trim();

    if (name.isEmpty())
        return folder;

    return withExtension (folder.getChildFile (name), extension);
}

juce::File DialogPaths::withExtension (const juce::File& file, const juce::String& extension)
{
    const auto ext = dotted (extension);

    if (file == juce::File() || ext.isEmpty())
        return file;

    const auto name = file.getFileName();
    const auto own = file.getFileExtension();

    // A trailing lone dot counts as no extension: "song." becomes "song.setup", while "song.dat"
    // stays as it is.
    if (own.isNotEmpty() && own != ".")
        return file;

    const auto base = name.trimCharactersAtEnd (".");

    // A name made only of dots is returned unchanged.
    if (base.isEmpty())
        return file;

    return file.getSiblingFile (base + ext);
}
} // namespace kelpo
