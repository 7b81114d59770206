#!/bin/sh
# Makes the photos the Windows tests read through the imaging component: on the Linux side, by
# ImageMagick, their tags written by the exiv2 program. Exit 77 (skipped) without those tools.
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
printf '2019:07:14 09:30:05' > notes.txt
head -c 40 offset.jpg > truncated.jpg
