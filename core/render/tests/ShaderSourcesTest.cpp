/*
 * Checks the shader texts that AssembleShaderSources builds from a source name, a block of defines
 * and a dialect flag. Two tests compare the exact text, one of them for a source that does not
 * exist. The third writes each listed variant in both dialects to a temporary folder and gives all
 * the files to a single glslangValidator run, so it needs no GL context.
 */
#include "ShaderVariants.h"

#include "render/CompileShaderProgram.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Resource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ShaderSources, EsPutsThePrecisionLineBeforeTheDefinesOfTheFragmentStageOnly)
{
    const QByteArray vertex = Resource(":/gizmo.vs");
    const QByteArray fragment = Resource(":/gizmo.fs");
    // A missing resource contributes nothing to the assembled text either, so with empty files the
    // comparisons below could pass on the defines alone.
    ASSERT_FALSE(vertex.isEmpty());
    ASSERT_FALSE(fragment.isEmpty());

    const sShaderSources es = AssembleShaderSources("gizmo", "#define TEXTURE\n", true);
    EXPECT_EQ(es.vertex, "#define TEXTURE\n" + vertex);
    // GLSL ES has a default float precision in the vertex stage but none in the fragment stage, so
    // only this text needs the line.
    EXPECT_EQ(es.fragment, "precision mediump float;\n#define TEXTURE\n" + fragment);

    const sShaderSources desktop = AssembleShaderSources("gizmo", "#define TEXTURE\n", false);
    EXPECT_EQ(desktop.vertex, "#define TEXTURE\n" + vertex);
    EXPECT_EQ(desktop.fragment, "#define TEXTURE\n" + fragment);
}

TEST(ShaderSources, AMissingResourceLeavesTheDefinesAlone)
{
    // The result is the bare defines and not an empty text, so an empty result cannot serve as the
    // sign of a missing source.
    const sShaderSources sources = AssembleShaderSources("nosuchsource", "#define A\n", false);
    EXPECT_EQ(sources.vertex, "#define A\n");
    EXPECT_EQ(sources.fragment, "#define A\n");
}

// The web player compiles the same texts under WebGL: every variant must be GLSL ES 1.00 with the ES prologue
// and GLSL 1.10 with the desktop one.
TEST(ShaderSources, EveryVariantIsValidEsAndDesktopGlsl)
{
    const QString validator = QStandardPaths::findExecutable("glslangValidator");
    if (validator.isEmpty())
        GTEST_SKIP() << "glslangValidator not found (Debian package glslang-tools, tools/setup.sh installs it)";
    // Deletes its files when it goes out of scope, so it has to outlive the validator process.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    QStringList files;
    // The file is closed, and so flushed, when the lambda returns, well before the validator reads
    // it. The validator takes the shader stage from the .vert or .frag extension.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(text);
        files << file.fileName();
    };
    const auto writeBoth = [&](const QString& tag, const sShaderSources& es, const sShaderSources& desktop) {
        // "#version 100" is what the validator assumes for a text without one; naming it lets -d, which makes
        // the desktop texts GLSL 1.10, serve both dialects in one run.
        write("es_" + tag + ".vert", "#version 100\n" + es.vertex);
        write("es_" + tag + ".frag", "#version 100\n" + es.fragment);
        write("desktop_" + tag + ".vert", desktop.vertex);
        write("desktop_" + tag + ".frag", desktop.fragment);
    };
    int index = 0;
    for (const sShaderVariant& variant : ShaderVariants()) {
        // The running index keeps variants of one source apart: the first three are gizmo_0,
        // gizmo_1 and gizmo_2, and the count goes on with object_3.
        writeBoth(QString("%1_%2").arg(variant.source).arg(index++),
                  AssembleShaderSources(variant.source, variant.defines, true),
                  AssembleShaderSources(variant.source, variant.defines, false));
    }
    // The material's prologue differs by dialect, as its build makes it.
    for (uint64_t mask : MaterialValidatorMasks()) {
        // The mask in hexadecimal is a unique name because the list holds no mask twice; bit 45
        // alone gives material_200000000000.
        writeBoth(QString("material_%1").arg(mask, 0, 16),
                  AssembleShaderSources("material", MakeMaterialDefines(mask, true), true),
                  AssembleShaderSources("material", MakeMaterialDefines(mask, false), false));
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, QStringList{"-d"} + files);
    // -1 waits without a time limit, as the run covers all files. The call also returns false if
    // the process could not be started.
    ASSERT_TRUE(process.waitForFinished(-1));
    const QString output = QString::fromLocal8Bit(process.readAll());
    // The exit code means something only after a normal exit, so a crash is checked for
    // separately.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("ERROR")) << output.toStdString();
}
