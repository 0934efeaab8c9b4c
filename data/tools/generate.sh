#!/bin/sh
# Rebuilds every generated data file in place.
#   sh data/tools/generate.sh [BUILD_FOLDER]     (default: build)
# The build folder must be configured (cmake -S . -B build -G Ninja); espeak-ng must be installed.
set -e
tools_dir=$(cd "$(dirname "$0")" && pwd)
data_dir=$(dirname "$tools_dir")
build_dir=${1:-$(dirname "$data_dir")/build}
cmake --build "$build_dir" --target data_tools
bin="$build_dir/data_tools"
"$bin/make_meshes" "$data_dir"
"$bin/make_textures" "$data_dir"
"$bin/make_maps" "$data_dir"
"$bin/make_font" "$data_dir"
"$bin/make_piece_set" "$data_dir"
python3 "$tools_dir/sounds.py" "$data_dir"
