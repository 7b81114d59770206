#!/bin/sh
# Makes the photos the Windows tests read through Exiv2: on the Linux side, by ImageMagick, their
# tags written by the exiv2 program, and the ISO-media ones (which it cannot write into) by
# libheif's heif-enc from a JPEG whose Exif it carries over. Exit 77 (skipped) without ImageMagick
# or exiv2; without heif-enc the HEIC and AVIF files are missing and their tests say so.
set -eu
folder=$1
for tool in convert exiv2; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: no photos for the Windows tests" >&2
        exit 77
    fi
done
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
convert -size 8x8 xc:red offset.jpg
exiv2 -M"set Exif.Photo.DateTimeOriginal 2019:07:14 09:30:05" -M"set Exif.Photo.OffsetTimeOriginal +05:00" \
    -M"set Exif.Photo.DateTimeDigitized 2018:01:02 03:04:05" offset.jpg
convert -size 8x8 xc:red digitized.tif
exiv2 -M"set Exif.Photo.DateTimeDigitized 2018:01:02 03:04:05" digitized.tif
convert -size 8x8 xc:red none.jpg
# A scan of 1965, at its offset so that it names one instant in every zone.
convert -size 8x8 xc:gray scan-1965.jpg
exiv2 -M"set Exif.Photo.DateTimeOriginal 1965:06:15 14:30:15" -M"set Exif.Photo.OffsetTimeOriginal +01:00" scan-1965.jpg
printf '2019:07:14 09:30:05' > notes.txt
head -c 40 offset.jpg > truncated.jpg
# One of each kind with the same two tags; 64x64, which heif-enc encodes without a grid.
for kind in jpg tif png webp; do
    convert -size 64x64 xc:red "original.$kind"
    exiv2 -M"set Exif.Photo.DateTimeOriginal 2019:07:14 09:30:05" -M"set Exif.Photo.OffsetTimeOriginal +05:00" \
        "original.$kind"
done
if command -v heif-enc >/dev/null; then
    for kind in heic avif; do
        heif-enc original.jpg -o "original.$kind" >/dev/null
    done
fi
# One file of each other source of a moment: a movie's header, when ffmpeg is there; Google
# Takeout's sidecar beside a photo without Exif; a date in a name (a Pixel's, in UTC).
if command -v ffmpeg >/dev/null; then
    ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=64x48:duration=1:rate=5 -c:v mpeg4 \
        -metadata creation_time=2023-06-15T12:30:15Z clip.mp4
fi
cp none.jpg export.jpg
printf '{"title": "export.jpg", "photoTakenTime": {"timestamp": "1686832215"}}' > export.jpg.supplemental-metadata.json
cp none.jpg PXL_20230615_123015123.jpg
# A name that only UTF-16 spells: the reader opens it by its wide path.
cp offset.jpg "Föto $(printf '\360\237\223\267').jpg"
