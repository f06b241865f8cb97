# Hosts of the outside services: each the service's origin (scheme and host), without a path
# or a trailing slash; every request path is written in full in the code. Tests and the test
# host replace them at run time, possibly with a path prefix (see src/net/endpoints.h).
set(KELO_ENDPOINT_api "https://api.kelolauncher.com" CACHE STRING "Maker's account, content and update service")
set(KELO_ENDPOINT_manifest "https://piston-meta.mojang.com" CACHE STRING "The game's version manifest")
set(KELO_ENDPOINT_libraries "https://libraries.minecraft.net" CACHE STRING "The game's libraries host")
set(KELO_ENDPOINT_resources "https://resources.download.minecraft.net" CACHE STRING "The game's resources service")
set(KELO_ENDPOINT_session_server "https://sessionserver.mojang.com" CACHE STRING "The game's session server")
set(KELO_ENDPOINT_skin_images "https://mc-heads.net" CACHE STRING "Public skin-image service")
set(KELO_ENDPOINT_skins_by_name "https://minotar.net" CACHE STRING "Public skin-by-name service")
set(KELO_ENDPOINT_forge_files "https://files.minecraftforge.net" CACHE STRING "Forge files service")
set(KELO_ENDPOINT_forge_maven "https://maven.minecraftforge.net" CACHE STRING "Forge maven mirror")
set(KELO_ENDPOINT_neoforge_maven "https://maven.neoforged.net" CACHE STRING "NeoForge maven")
set(KELO_ENDPOINT_fabric_meta "https://meta.fabricmc.net" CACHE STRING "Fabric meta service")
set(KELO_ENDPOINT_fabric_maven "https://maven.fabricmc.net" CACHE STRING "Fabric maven")
set(KELO_ENDPOINT_quilt_meta "https://meta.quiltmc.org" CACHE STRING "Quilt meta service")
set(KELO_ENDPOINT_quilt_maven "https://maven.quiltmc.org" CACHE STRING "Quilt maven")
set(KELO_ENDPOINT_adoptium "https://api.adoptium.net" CACHE STRING "Adoptium binary API")
set(KELO_ENDPOINT_gpu_driver "https://www.nvidia.com" CACHE STRING "Graphics driver download page")

# The maker's game server, listed as "Principal" in every instance's servers.dat (host only).
set(KELO_PRINCIPAL_SERVER_HOST "play.kelolauncher.com" CACHE STRING "The maker's game server host")

# Build trees configured while these two bases still held their repository paths.
if(KELO_ENDPOINT_neoforge_maven STREQUAL "https://maven.neoforged.net/releases")
  set(KELO_ENDPOINT_neoforge_maven "https://maven.neoforged.net" CACHE STRING "NeoForge maven" FORCE)
endif()
if(KELO_ENDPOINT_quilt_maven STREQUAL "https://maven.quiltmc.org/repository/release")
  set(KELO_ENDPOINT_quilt_maven "https://maven.quiltmc.org" CACHE STRING "Quilt maven" FORCE)
endif()
