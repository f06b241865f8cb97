/*
 * Builds the content browser's answers. The two service queries pass their parameters through
 * content_service_get with a Spanish error prefix. get_instance_metadata reads an instance's
 * record file and picks out the game version and loader with the content manifest helpers.
 */
#include "instances/content/catalogue_queries.h"

#include "base/json_reader.h"
#include "base/utf8.h"
#include "core/data_layout.h"
#include "core/identifier.h"
#include "core/instance_record_file.h"
#include "instances/content/content_manifest.h"
#include "instances/content/content_service.h"

namespace kelo::instances {

Result<Json> content_search(const net::Endpoints& endpoints, const SearchQuery& search) {
    // Every parameter is sent even when empty. The optional ones are sent as their defaults when
    // absent, so the service always receives offset, limit and sort.
    return content_service_get(endpoints, service::kContentSearch,
                               {{"provider", search.provider},
                                {"kind", search.kind},
                                {"query", search.query},
                                {"game_version", search.game_version},
                                {"loader", search.loader},
                                {"offset", std::to_string(search.offset.value_or(0))},
                                {"limit", std::to_string(search.limit.value_or(20))},
                                {"sort", search.sort.value_or("relevance")}},
                               "No se pudo consultar la API de contenido: ");
}

Result<Json> content_project(const net::Endpoints& endpoints, const std::string& provider,
                             const std::string& project_id) {
    return content_service_get(endpoints, service::kContentProject,
                               {{"provider", provider}, {"project_id", project_id}},
                               "No se pudo consultar el proyecto: ");
}

Result<Json> get_instance_metadata(const std::filesystem::path& data_dir, const std::string& instance_id) {
    KELO_TRY(core::validate_identifier(instance_id));
    auto text = core::read_instance_record_file(core::DataLayout(data_dir).instance(instance_id).instance_json());
    // A missing record and one that is not UTF-8 give the same text.
    if (!text || !is_valid_utf8(*text)) return fail("La instancia no tiene instance.json");
    auto document = parse_json(*text);
    if (!document) return fail(document.error());
    Json metadata = Json::object();
    // An instance with neither inheritsFrom nor gameVersion reports an empty game version rather
    // than failing.
    metadata["game_version"] = resolve_game_version(*document).value_or("");
    metadata["id"] = instance_id;
    metadata["loader"] = instance_loader(*document);
    metadata["loader_version"] = instance_loader_version(*document);
    return metadata;
}

}  // namespace kelo::instances
