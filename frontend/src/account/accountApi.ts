// Requests of the account link to the maker's service, sent straight from the web view.
import { apiBaseUrl } from "../config";

export class AccountApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

export interface AccountRequest {
  method?: "GET" | "POST" | "PUT";
  body?: string;
  token?: string | null;
}

// The answer's JSON body (an unreadable one counts as an empty object); a failure status
// rejects with the body's `detail`, else its `error`, else "Error {status}".
export async function accountApiFetch(path: string, request: AccountRequest = {}): Promise<Record<string, unknown>> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (request.token) headers.Authorization = `Bearer ${request.token}`;
  const response = await fetch(`${apiBaseUrl()}${path}`, {
    method: request.method ?? "GET",
    headers,
    body: request.body,
    cache: "no-store",
  });
  let body: Record<string, unknown> = {};
  try {
    const parsed: unknown = await response.json();
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) body = parsed as Record<string, unknown>;
  } catch {
    body = {};
  }
  if (!response.ok) {
    const text = (value: unknown) => (typeof value === "string" && value ? value : null);
    throw new AccountApiError(text(body.detail) ?? text(body.error) ?? `Error ${response.status}`, response.status);
  }
  return body;
}
