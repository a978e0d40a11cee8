#include "IImageLoader.h"

IImageLoader::IImageLoader() = default;
IImageLoader::~IImageLoader() = default;

// Out of line, so that the type information lives in Shared alone and a plug-in's throw is caught in Core.
ImageTooLargeException::ImageTooLargeException(const QString& message) : ImageFormatException(message) {}
ImageTooLargeException::ImageTooLargeException(const ImageTooLargeException& other) = default;
ImageTooLargeException::ImageTooLargeException(ImageTooLargeException&& other) noexcept = default;
ImageTooLargeException& ImageTooLargeException::operator=(const ImageTooLargeException& other) = default;
ImageTooLargeException& ImageTooLargeException::operator=(ImageTooLargeException&& other) noexcept = default;
ImageTooLargeException::~ImageTooLargeException() = default;
